#pragma once
#include <string>
#include <vector>

namespace kestrova::cli {

struct CheckOptions {
    std::vector<std::string> paths;
    bool json = false;
    unsigned jobs = 0;  // 0: every core
};

// Reads every data set of every file and reports; returns the exit status.
int run_check(const CheckOptions& options);

}  // namespace kestrova::cli
