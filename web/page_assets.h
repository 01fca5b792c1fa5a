// The page's files, embedded in the executable at build time (web/page/ through
// web/embed_page.cmake). The server answers from these and never from the file system.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

struct PageAsset {
  const char* path;         // "/index.html", "/app.js"
  const char* contentType;  // "text/javascript; charset=utf-8"
  const unsigned char* bytes;
  std::size_t size;
};

// Every embedded file.
std::span<const PageAsset> pageAssets();

// The file a request path names ("/" is "/index.html"), or nullptr; the query is ignored. Only
// exact names of the embedded set match: nothing is decoded, joined or looked up on disk.
const PageAsset* findPageAsset(std::string_view target);
