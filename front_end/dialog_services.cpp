// The one set of dialog services a process runs with, installed by its host at start.
#include "front_end/dialog_services.h"

namespace {
DialogServices* installedServices = nullptr;
}

void useDialogServices(DialogServices* services) {
  installedServices = services;
}

DialogServices& dialogServices() {
  return *installedServices;
}
