// The status table: one text per failing StatusCode ("EXIT MODE ERR " ends in a blank).
#include "common/status_text.h"

const char* statusText(StatusCode code) {
  switch (code) {
    case kStatusNoResponse:
      return "ERR NO RESPONSE";
    case kStatusExitModeError:
      return "EXIT MODE ERR ";
    case kStatusNoGameRunning:
      return "NOT GAME RUN";
    case kStatusReadSumError:
      return "READ DATA SUM ERR";
    case kStatusWriteSumError:
      return "WRITE DATA SUM ERR";
    default:
      return nullptr;
  }
}
