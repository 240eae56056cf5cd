/*
 * Passes the arguments after the program name on and returns the result as exit status.
 */
#include <string>
#include <vector>

#include "OvraControl/CommandLineTool.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index]);
    return ovra::CommandLineTool::run(arguments);
}
