#pragma once
// "--compare OLD NEW": two saved result lists compared on standard output, answered from the
// raw arguments before the application object exists, so that it needs no display.

namespace app {

// When the first parameter is exactly "--compare", compares the result lists named by the next
// two and returns true; the program then ends with `status`: 0 when the comparison was
// printed (tab-separated lines, each ended by CR LF), 1 when it could not be written, 2 with a
// message on standard error when a file is not a result list (or cannot be read) or the
// parameters are not two files.
bool AnswerCompareOption(int argc, char** argv, int& status);

}  // namespace app
