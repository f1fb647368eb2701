// kineta-pc: makes PC folders and runs the KINETA installation on them.
#include "tools/kineta-pc/cli.h"

#include <iostream>

int main(int argc, char** argv) {
    return launcher::launcher_main(argc, argv, std::cout, std::cerr);
}
