#pragma once
// Units of length, angle and area. A unit is its size (factor) in the base
// unit of its kind: the meter, the radian or the square meter. Converting a
// value between two units of one kind is a multiplication and a division.
// A factor of 0 marks "no unit".

#include "toolkit/String.h"

#include <cstdint>
#include <exception>

namespace vantorel::toolkit {

class Unit {
public:
    // Kinds.
    static constexpr int32_t Linear = 0;
    static constexpr int32_t Angular = 1;
    static constexpr int32_t Area = 2;

    // An empty abbreviation takes the name.
    Unit(int32_t kind, double factor, const String& name, const String& abbreviation);
    // A linear unit.
    Unit(double factor, const String& name, const String& abbreviation);

    int32_t kind() const { return kind_; }
    double factor() const { return factor_; }
    const String& name() const { return name_; }
    const String& abbreviation() const { return abbreviation_; }

    // Same kind and factors less than 1e-9 apart.
    bool operator==(const Unit& other) const;
    bool operator!=(const Unit& other) const { return !(*this == other); }

    // The predefined unit of that kind whose factor lies within that unit's
    // tolerance, or none(). Hectare is never returned.
    static const Unit& fromFactor(int32_t kind, double factor);

    // value, expressed in from, expressed in to. Throws UnitException when to
    // or from is no unit (to is checked first) or the kinds differ; equal
    // units return the value untouched.
    static double convert(double value, const Unit& from, const Unit& to);

    // The predefined units; each is made on first request and lives until
    // the process exits.
    static const Unit& meter();
    static const Unit& foot();
    static const Unit& usSurveyFoot();
    static const Unit& mile();
    static const Unit& nauticalMile();
    static const Unit& statuteMile();
    static const Unit& kilometer();
    static const Unit& degree();
    static const Unit& radian();
    static const Unit& squareMeter();
    static const Unit& squareFoot();
    static const Unit& squareSurveyFoot();
    static const Unit& squareMile();
    static const Unit& squareNauticalMile();
    static const Unit& squareStatuteMile();
    static const Unit& squareKilometer();
    static const Unit& acre();
    static const Unit& hectare();
    static const Unit& none();

private:
    int32_t kind_;
    double factor_;
    String name_;
    String abbreviation_;
};

// A failed unit conversion; what() is the translated message. Callers catch
// it as a standard exception.
class UnitException : public std::bad_exception {
public:
    explicit UnitException(const char* message) noexcept : message_(message) {}
    const char* what() const noexcept override { return message_; }

private:
    const char* message_; // a translated text, which lives for the process
};

} // namespace vantorel::toolkit
