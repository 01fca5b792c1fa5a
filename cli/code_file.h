// Brings a code file into the code-text buffer the way FILE READ and CODE SET together do.
#pragma once

// Reads at most 102,400 bytes of the file into appState.fileText (NUL behind them), then copies
// the text before the first NUL, at most 102,399 characters, into appState.codeText. Tells on
// stderr when part of the file is left out, and then sets *partLeftOut if given. A path of "-"
// reads standard input. kExitOk, or kExitNoInput with a message.
int loadCodeFile(const char* path, bool* partLeftOut = nullptr);
