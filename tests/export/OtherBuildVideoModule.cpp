// A video module of another build of the programs: the same entry point,
// another interface. Loading it must be refused before anything is called.
#include "export/VideoInterface.h"

namespace {

const newyear::VideoModule kOther{"newyear-video 1", sizeof(newyear::VideoSettings), nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const newyear::VideoModule* NewyearVideoModule() { return &kOther; }
