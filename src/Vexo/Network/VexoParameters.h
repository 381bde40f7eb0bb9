#pragma once

#include <map>
#include <string>

// One parameter of a remote call: a text (numbers are passed as their
// decimal text) or a byte buffer, which travels as a file part and is left
// out of the signature.
struct VexoParameter {
    VexoParameter() = default;
    VexoParameter(std::string text) : value(std::move(text)) {} // NOLINT: a text is the usual parameter
    VexoParameter(const char* text) : value(text != nullptr ? text : "") {} // NOLINT

    static VexoParameter data(std::string bytes)
    {
        VexoParameter p(std::move(bytes));
        p.isData = true;
        return p;
    }
    static VexoParameter number(long long n) { return VexoParameter(std::to_string(n)); }

    bool operator==(const VexoParameter& o) const { return value == o.value && isData == o.isData; }

    std::string value;
    bool isData = false;
};

// A call's parameters by name; the body lists them in this (sorted) order.
using VexoParameters = std::map<std::string, VexoParameter>;
