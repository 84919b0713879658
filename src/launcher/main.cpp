#include "launcher/CPApplication.h"

// The command line is not examined.
int main() { return LauncherMain(); }
