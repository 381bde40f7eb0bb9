#pragma once

#include <string>

// The two percent-escapings of the remote calls' signatures. Each writes the
// UTF-8 bytes of every character that must be escaped as "%XX" (upper-case
// hexadecimal): every character that is not legal in a URL (letters, digits
// and - _ . ! ~ * ' ( ) ; / ? : @ & = + $ ,) and the operation's own list.
class VexoOAURLEncodingAdditions {
public:
    // For a parameter value: also escapes : / = & @ , ! + ( ' ) * $ ? ;
    static std::string encodedURLParameterString(const std::string& text);
    // For use inside a URL: also escapes : / = ? & +
    static std::string encodedURLString(const std::string& text);
};
