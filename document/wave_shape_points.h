#pragma once
// The eleven points of a "WaveShaper" curve as the curve editor holds them:
// grid units 0…100 in both directions, X rightward, Y downward. The "shape"
// text stores them in volts (-5…5) as "(x,y)" pairs.

#include <array>
#include <string>
#include <string_view>

namespace tf {

struct CurvePoint {
    float x = 0.0f;  // 0…100
    float y = 0.0f;  // 0…100, 0 at the top (+5 V)
};

class CurvePoints {
public:
    static constexpr int COUNT = 11;
    static constexpr const char* DEFAULT_TEXT =
        "(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)(4.0,4.0)"
        "(5.0,5.0)";

    // The default straight line.
    CurvePoints();
    // Reads the "shape" text. Points missing or unreadable keep the default
    // line's place; text after the eleventh point is ignored.
    static CurvePoints parse(std::string_view text);
    // "(%3.1f,%3.1f)" of each point in volts, in order.
    std::string text() const;

    const CurvePoint& operator[](int i) const { return points_[static_cast<std::size_t>(i)]; }
    // Moves point i by (dx, dy) grid units: X stays one unit inside its
    // neighbours (the ends stay at 0 and 100), Y within 0…100.
    void move(int i, float dx, float dy);

private:
    std::array<CurvePoint, COUNT> points_{};
};

// A point's grid position in volts, as the editor's readout prints it.
inline float curve_volts_x(const CurvePoint& p) { return p.x * 0.1f - 5.0f; }
inline float curve_volts_y(const CurvePoint& p) { return 5.0f - p.y * 0.1f; }

}  // namespace tf
