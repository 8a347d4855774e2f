// The program: a thin entry over the application library. The command line is not read.
#include "app/platform/process_entry.h"

int main() {
    return WinMain();
}
