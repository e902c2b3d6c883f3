// Standard input, output and error as every program here treats them.
#pragma once

namespace newyear {

// Call first thing in main. A descriptor 0, 1 or 2 that the program was
// started without is opened on /dev/null the wrong way round (standard
// output read-only), as gnulib's stdopen does: the number is taken, so no
// file the program opens can land on it and receive what was meant for
// standard output, and every use of it still fails.
void OpenStandardDescriptors();

// True when descriptor fd (0, 1 or 2) was closed when the program started.
bool StandardDescriptorWasClosed(int fd);

// Registers an exit handler that flushes and closes standard output, as
// gnulib's close_stdout does: when a write or the close failed (a full
// disk, a closed descriptor, a reader gone), it prints
// "program: cannot write standard output: REASON" and the exit status
// becomes 1. `program` must outlive the process (a string literal).
void CheckStandardOutputAtExit(const char* program);

}  // namespace newyear
