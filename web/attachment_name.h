// The Content-Disposition of a download whose name comes from a file the user opened.
#pragma once

#include <string>

// `attachment; filename="NAME"`, NAME the name with every byte that is not printable ASCII, and
// every '/', '\' and '"', as '_'; for a name with bytes beyond ASCII also
// `filename*=UTF-8''...`, the name percent-encoded with '/', '\' and control characters as '_'.
// Neither form can name a folder or break the header.
std::string attachmentDisposition(const std::string& name);
