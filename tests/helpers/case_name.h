// case_name.h -- a table case's test name made of its own words, for the CTest and
// GoogleTest names alike: letters and digits kept, each run of anything else one '_'
// ("trace to /dev/full" is trace_to_dev_full).
#pragma once
#include <gtest/gtest.h>
#include <cctype>
#include <string>

inline std::string CaseWords(const std::string& words)
{
    std::string name;
    for (unsigned char c : words) {
        if (std::isalnum(c))
            name += (char)c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that have a `name`.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return CaseWords(info.param.name);
    }
};
