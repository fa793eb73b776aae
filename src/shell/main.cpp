/*
 * Program entry: hands the command line to AmbrixApplication::run and returns its exit code.
 */
#include "shell/AmbrixApplication.h"

int main(int argc, char** argv)
{
    return ambrix::AmbrixApplication::run(argc, argv);
}
