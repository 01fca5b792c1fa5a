// Looking up an embedded page file by the path of a request.
#include "web/page_assets.h"

const PageAsset* findPageAsset(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  if (path == "/") path = "/index.html";
  for (const PageAsset& asset : pageAssets()) {
    if (path == asset.path) return &asset;
  }
  return nullptr;
}
