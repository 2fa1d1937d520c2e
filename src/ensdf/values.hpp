#pragma once
// Numbers, values with uncertainties, and their ENSDF-style formatting.

#include <string>
#include <string_view>

namespace kestrova::ensdf {

struct ValueUnc {
    float value = 0.0f;
    float unc = 0.0f;   // absolute uncertainty, 0 = none
    int precision = 6;  // significant digits of the value as written; 6 for 0
};

// Value text and uncertainty text -> value, absolute uncertainty, precision.
ValueUnc get_number_with_unc(std::string_view s, std::string_view ds);

// Value, absolute uncertainty, precision -> value text, uncertainty text.
struct ValueText {
    std::string value;
    std::string unc;
};
ValueText q_dq(double f, double df, int precision);

// Number of a field: a field that starts with a digit, a sign, "(" or "." is
// read as a number; anything else gives 0.
double field_number(std::string_view field);

// Spin readings of a level's J text.
double first_spin(std::string_view J);   // 3000 empty, 180 without digit
double last_spin(std::string_view J);
struct SpinReading {
    double spin = 0;           // first spin; 0 when J is empty, has no digit, or defines the reference spin
    bool empty = false;        // J is empty
    bool relative = false;     // J starts with "J" (relative to the reference spin)
    bool defines_reference = false;
    double reference = 0;      // the reference spin when defines_reference
};
SpinReading spin_with_flags(std::string_view J);
int parity(std::string_view J);  // 0 "+", 1 "-", 2 neither

// Half-life in seconds from a T text ("STABLE" 1e30; widths converted).
double half_life_seconds(std::string_view T);
int l_value(std::string_view L);
double s_value(std::string_view S);

// Multipolarity sort key of a gamma's M text, direction +1 or -1.
int multipolarity_key(std::string_view M, int direction);

// Branching-ratio percentage text of an N record's BR text.
std::string br_percentage(std::string_view BR);

// Markup producers.
std::string exponent_markup(std::string_view value);
std::string value_markup(std::string_view value, std::string_view unc, bool show_unc,
                         bool parenthesise);
std::string half_life_markup(std::string_view T, std::string_view DT, bool show_unc);

struct PlainHalfLife {
    std::string label;  // at most 11 characters
    std::string unc;    // at most 6 characters
    bool micro = false;
};
PlainHalfLife plain_half_life(std::string_view T, std::string_view DT);

std::string title_markup(std::string_view dsid, bool bold);

}  // namespace kestrova::ensdf
