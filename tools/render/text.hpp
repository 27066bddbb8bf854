// Texts of quiverline-render's messages and the numbers users type.
#pragma once

#include <string>

namespace quiverline::render {

// A text in double quotes, as names and paths appear in messages.
std::string Quoted(const std::string& text);

// A number in its shortest exact decimal form ("12", "-0.5", "1e-05").
std::string Number(double value);

// The whole text as a finite number, or nothing: no blanks, no trailing characters,
// no "inf" or "nan". A leading "+" is accepted.
bool ParseNumber(const std::string& text, double& value);

}  // namespace quiverline::render
