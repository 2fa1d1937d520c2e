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
// The uncertainty counts in units of the value's last digit, exponent
// included (5E3 with 2 is 5000 +- 2000). The precision is the number of
// significant digits written (1000 has 4). A sign counts only when it opens
// the value text ("-2.5"; "X-100" reads 100).
ValueUnc get_number_with_unc(std::string_view s, std::string_view ds);

// Value, absolute uncertainty, precision -> value text, uncertainty text.
// With an uncertainty, the value is rounded to the uncertainty's last digit
// (the uncertainty in those units lies between 3 and 30; from 300 on the
// value is written with an exponent, 1.2E+03 and 4). Without one, the value
// is written with `precision` significant digits.
struct ValueText {
    std::string value;
    std::string unc;
};
ValueText q_dq(double f, double df, int precision);

// Number of a field: a field that starts with a digit, a sign, "(" or "." is
// read as a number; anything else gives 0.
double field_number(std::string_view field);

// Spin readings of a level's J text. A text starting with "J" (or "(J") is
// relative to an undetermined spin; digits right after the J name that spin
// (J1, J2, ...) and are not read: "J1+4" is 4, "J-3" is -3. "J~x", "J AP x"
// and "J1 AP x" define the reference spin x.
double first_spin(std::string_view J);  // 3000 empty, 180 without digit
double last_spin(std::string_view J);
struct SpinReading {
    double spin = 0;        // first spin; 0 when J is empty, has no digit, or defines the reference spin
    bool empty = false;     // J is empty
    bool relative = false;  // J starts with "J" (relative to the reference spin)
    bool defines_reference = false;
    double reference = 0;  // the reference spin when defines_reference
};
SpinReading spin_with_flags(std::string_view J);
int parity(std::string_view J);  // 0 "+", 1 "-", 2 neither

// Half-life in seconds from a T text ("STABLE" 1e30; widths converted).
double half_life_seconds(std::string_view T);
int l_value(std::string_view L);
double s_value(std::string_view S);

// Multipolarity sort key of a gamma's M text, direction +1 or -1.
int multipolarity_key(std::string_view M, int direction);

// Branching-ratio percentage text of an N record's BR text: BR x 100 with
// the significant digits BR was written with ("0.0123" 1.23, "1.2E-5"
// 0.0012; "100" for BR = 1, "0" for 0); an exponent form ("7.7E-8") below
// 1E-5 %. Empty when BR holds no number.
std::string br_percentage(std::string_view BR);

// Markup producers.
std::string exponent_markup(std::string_view value);
std::string value_markup(std::string_view value, std::string_view unc, bool show_unc, bool parenthesise);
std::string half_life_markup(std::string_view T, std::string_view DT, bool show_unc);

struct PlainHalfLife {
    std::string label;  // at most 11 characters
    std::string unc;    // at most 6 characters
    bool micro = false;
};
PlainHalfLife plain_half_life(std::string_view T, std::string_view DT);

std::string title_markup(std::string_view dsid, bool bold);

}  // namespace kestrova::ensdf
