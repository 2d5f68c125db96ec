#pragma once
// "--history [--png FILE] LIST...": sizes over time from saved result lists, on standard output
// and optionally as a chart in a PNG file; answered from the raw arguments before the
// application object exists, so that it needs no display.

namespace app {

// When the first parameter is exactly "--history", joins the result lists (files, or folders of
// saved lists) named by the others and returns true; the program then ends with `status`: 0
// when the table was printed (tab-separated lines, each ended by CR LF) and the chart saved, 1
// when either could not be written, 2 with a message on standard error when a file is not a
// result list (or cannot be read), a folder holds none, or no list is named.
bool AnswerHistoryOption(int argc, char** argv, int& status);

}  // namespace app
