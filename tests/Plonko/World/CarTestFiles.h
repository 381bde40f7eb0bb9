#pragma once

// The chassis of the small test cars: six points, clockwise, and a taller,
// wider second shape of the same count.
inline constexpr const char* kTestCarShapes =
    R"(<Shape1><Point x="-1" y="-0.5"/><Point x="-1" y="0.5"/><Point x="0" y="0.8"/><Point x="1" y="0.5"/>)"
    R"(<Point x="1" y="-0.5"/><Point x="0" y="-0.6"/></Shape1>)"
    R"(<Shape2><Point x="-2" y="-0.5"/><Point x="-2" y="1.5"/><Point x="0" y="1.8"/><Point x="2" y="1.5"/>)"
    R"(<Point x="2" y="-0.5"/><Point x="0" y="-0.6"/></Shape2>)";
