#pragma once
// "--help" and "--version": answered from the raw arguments before the application object
// exists, so they work without a display and print nothing but their text.

namespace app {

// When the first parameter is exactly "--help" or "--version", prints the usage (with the
// ReadMe's place) or the version on standard output and returns true; the program then ends with status 0 (1
// when the text could not be written). Any other parameter, including other texts beginning with
// "--", is left to the command line as a folder.
bool AnswerInfoOption(int argc, char** argv, int& status);

}  // namespace app
