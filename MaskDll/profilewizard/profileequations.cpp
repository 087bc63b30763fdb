/*
 * Turns a motion profile, a normalised rise of fu from 0 to 1 as u goes from 0 to 1, into model
 * text, and also computes its values directly. Both jobs read the same tables of statement
 * strings: ProfileEquations joins the strings into nested if blocks, while EvaluateProfile parses
 * and calculates them through Assign and Expression. A change to a table string therefore changes
 * the written model and the computed sample together, and has to stay within the small grammar
 * that Expression reads. The names a preamble sets must also be declared by
 * ProfileHiddenVariables, which keeps its own list for each profile.
 */
#include "MaskDll/profilewizard/profileequations.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/cnumbers.h"

namespace profiles {

namespace {

// One segment of a profile: its condition (null for the final else) and the
// position, velocity and acceleration lines.
struct Row {
    // Conditions are tested from the top and the first that holds wins, so each one may assume
    // that those above it failed: "u <= 0.75" in the cubic table means above 0.25 and up to 0.75.
    const char* condition;
    const char* position;
    const char* velocity;
    const char* acceleration;
};

// How the text is arranged: Part writes a separate if chain for each chosen quantity under its own
// heading, Shared writes one chain whose branches set the chosen quantities together, and Ramp has
// no rows and is written by RampEquations.
enum class Layout { Part, Shared, Ramp };

// The strings are string literals, so the raw pointers stay valid for the life of the program.
// Preamble statements stand before the chains and run in order, as later ones use names set by
// earlier ones.
struct ProfileTable {
    Layout layout;
    const char* preamble;
    std::vector<Row> rows;
    // Partial Cubic: each block first scales its helper quantity.
    const char* scaled[3] = {nullptr, nullptr, nullptr};
};

// CamPreamble searches for exactly this text, tab and line end included. A preamble that sets pi
// with other digits or spacing would keep its line in the cam text.
const char* const kPiLine = "\tpi = 3.14159265358979323846;\n";

// Gives a reference to a static table, built once on the first call and not changed afterwards.
// Outside 0 to 1 the tables differ: of the tables with rows, only GenevaMechanism and Poly13579
// hold fu at 0 for a negative u, and above 1 Sine, Cycloidal, MSC50 and GenModSine go on with
// their formula, while the other tables hold 1.
const ProfileTable& Table(MotionProfile profile)
{
    static const ProfileTable ramp{Layout::Ramp, "", {}};
    static const ProfileTable trapezoidal{
        Layout::Shared,
        "",
        {{"u == 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u <= 0.5", "fu = 2 * u * u;", "dfu = 4 * u;", "d2fu = 4;"},
         {"u < 1", "fu = 4 * u - 2 * u * u - 1;", "dfu = 4 * ( 1 - u );", "d2fu = -4;"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};
    // CV is the share of the stroke run at constant velocity, centred on u = 0.5, and must stay
    // below 1, where a_max would divide by zero. With CV = 0.5, a_max is 4/0.75 = 5.333 and the
    // middle segment runs from 0.25 to 0.75. Both formulas give fu = 0.1667 at u = 0.25, so the
    // pieces join.
    static const ProfileTable partialTrapezoidal{
        Layout::Part,
        "\tCV_2 = CV/2;\n\ta_max = 4/(1-CV^2);\n\n",
        {{"u == 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u <= 0.5 - CV/2", "fu = a_max*u*u/2;", "dfu = a_max * u;", "d2fu = a_max;"},
         {"u < 0.5 + CV/2", "fu = a_max*(1 - 2*CV + CV^2)/8  + a_max*(0.5 - CV_2)*(u - 0.5 + CV_2);",
          "dfu = a_max*(0.5 - CV_2);", "d2fu = 0;"},
         {"u < 1", "fu = a_max * ( u - u^2/2 - CV_2^2 - 0.25);", "dfu = a_max*(1 - u);", "d2fu = -a_max;"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};
    // sin and cos take u*pi2 - pi4, which goes from -pi/4 to pi/4. At u = 1 the arctan argument is
    // 0.7071/0.7071 = 1, so fu is (2/pi)*(pi/4) + 0.5 = 1.
    static const ProfileTable geneva{
        Layout::Part,
        "\tsqrt2 =  sqrt(2);\n\tpi = 3.14159265358979323846;\n\tpi2 = pi/2;\n\tpi4 = pi/4;\n\n",
        {{"u <= 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u < 1", "fu =( 2/pi ) * arctan (  sin(u*pi2 - pi4) / ( sqrt2 - cos(u*pi2 - pi4)  ) ) + 0.5;",
          "dfu = ( sqrt2*cos(u*pi2 -pi4 ) -1 )/( 3 - 2*sqrt(2)*cos(u*pi2 - pi4 ));",
          "d2fu = ( -pi2*sqrt2*sin(u*pi/2 - pi/4) ) / ( 9 - 12*sqrt2*cos(u*pi/2 - pi/4) + 8*(cos(u*pi/2 - pi/4)^2) ) ;"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};
    static const ProfileTable sine{
        Layout::Part,
        "\tpi = 3.14159265358979323846;\n\n",
        {{"u == 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u == 1", "fu = 1;", "dfu = 0;", "d2fu = 0;"},
         {nullptr, "fu = 0.5 - cos (pi * u) / 2;", "dfu = pi * sin (pi * u ) / 2;", "d2fu = pi^2 * cos ( pi * u ) / 2;"}}};
    static const ProfileTable cubic{
        Layout::Part,
        "",
        {{"u == 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u <= 0.25", "fu = 16*u^3/3;", "dfu = 16*u^2;", "d2fu = 32*u;"},
         {"u <= 0.75", "fu = 1/6 -2*u + 8*u^2 - 16*u^3/3;", "dfu = -2 + 16*u - 16*u^2;", "d2fu = 16 - 32*u;"},
         {"u <= 1", "fu = -13/3 +16*u - 16*u^2 + 16*u^3/3;", "dfu = 16 - 32*u + 16*u^2;", "d2fu = -32 + 32*u;"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};
    // The rows set H, dH and d2H, and the scaled lines multiply these by a_max/CY to get fu, dfu
    // and d2fu. CY is what four equal ramp pieces leave after two CA pieces and one CV piece: with
    // CA = CV = 0.2 it is 0.1, and the segments end at 0.1, 0.3, 0.4, 0.6, 0.7, 0.9 and 1. CY must
    // not be 0, since the scaling divides by it. The H of the last row is chosen so that a_max/CY
    // turns it into exactly 1.
    static const ProfileTable partialCubic{
        Layout::Part,
        "\tCY = (0.25 - CA/2 - CV/4);\n\ta_max = 8/(1+2*CA + 2*CA*CV-CV^2);\n\n",
        {{"u == 0", "H = 0;", "dH = 0;", "d2H = 0;"},
         {"u <= CY", "H = u^3/6;", "dH = 0.5*u^2;", "d2H = u;"},
         {"u <= CY + CA", "H = CY^3/6 - u*CY^2/2 +u^2*CY/2;", "dH = -CY^2/2 + u*CY;", "d2H = CY;"},
         {"u <= 2*CY+CA", "H =  (CY + CA)^3/6+CY^3/6 + (-CY*CA - CA^2/2 - CY^2)*u + (2*CY+CA)*u^2/2 - u^3/6;",
          "dH = -CY*CA - CA^2/2 - CY^2 + (2*CY+CA)*u - u^2/2;", "d2H = 2*CY+CA-u;"},
         {"u <= 2*CY+CA+CV", "H =  -(2*CY+CA)^2*CY/2+ (2*CY+CA)*CY^2/2 + (CY*CA + CY^2)*u ;", "dH = CY*CA+CY^2;",
          "d2H = 0;"},
         {"u <= 3*CY+CA+CV",
          "H = (2*CY+CA+CV)^3/6 - CY^3- 3*CY^2*CA/2 - CY*CA^2/2 + (CY*CA+ CY^2 - (CV+CA+2*CY)^2/2)*u + "
          "(CV+CA+2*CY)*u^2/2 - u^3/6;",
          "dH = CY*CA+ CY^2 - (CV+CA+2*CY)^2/2 + (CV+CA+2*CY)*u - u^2/2;", "d2H = CV+CA+2*CY-u;"},
         {"u <= 3*CY+2*CA+CV",
          "H = 2*(3*CY+CA+CV)*CY^2 - (3*CY+CA+CV)^2*CY + (3*CY+CA+CV)*CY*CV - 7/6*CY^3 - CY*CV^2/2 - 3*CV*CY^2/2 + "
          "(CY^2/2 + (3*CY+2*CA+CV)*CY)*u - CY*u^2/2;",
          "dH = CY^2/2 + (3*CY+2*CA+CV)*CY - CY*u;", "d2H = -CY;"},
         {"u < 1",
          "H = -CV/2 - CA - 15*CY/8 + 1/3+CY*CA/4 + CY*CA*CV/4 - CY*CV^2/8  +  (CV+2*CA+4*CY - 0.5)*u  - "
          "(CV+2*CA+4*CY)*u^2/2 + u^3/6;",
          "dH = (CV+2*CA+4*CY - 0.5) - (CV+2*CA+4*CY)*u + u^2/2;", "d2H = u - CV-2*CA-4*CY;"},
         {nullptr, "H = CY*(1+2*CA+2*CA*CV-CV^2)/8;", "dH = 0;", "d2H = 0;"}},
        {"\tfu  = H*a_max/CY;\n", "\tdfu = dH*a_max/CY;\n", "\td2fu = d2H*a_max/CY;\n"}};
    static const ProfileTable cycloidal{
        Layout::Shared,
        "\ttwo_pi = 6.283185307179586;\n",
        {{"u == 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u == 1", "fu = 1;", "dfu = 0;", "d2fu = 0;"},
         {nullptr, "fu = (u - ( sin ( two_pi * u ) ) / two_pi );", "dfu = ( 1 - cos ( two_pi * u ) );",
          "d2fu = two_pi * sin ( two_pi * u );"}}};
    static const ProfileTable modSine{
        Layout::Shared,
        "\tpi = 3.14159265358979323846;\n\tfour_pi = 12.56637061435917;\n\ttwo_pi2 = 2 * pi * pi;\n\tA = 4 * pi * pi / "
        "( 4 + pi );\n",
        {{"(u < 0.125)", "fu = A * ( 1 / four_pi ) * ( u - ( 1 / four_pi ) * sin ( four_pi * u ) );",
          "dfu = A * ( (1-cos(4*pi*u))/(4*pi) );", "d2fu = A * sin( 4*pi*u ) ;"},
         {"(u < 0.875)", "fu = A * ( -9/(8*two_pi2) * cos ( (four_pi/3)*(u - 0.125 )) + u / four_pi + 1/two_pi2 );",
          "dfu = A * ( (3*sin( 4*pi*(u-0.125)/3 ) + 1)/(4*pi) );", "d2fu = A * cos( 4*pi*(u-0.125)/3 );"},
         {"(u < 1)", "fu = A * ( 0.006332573978 * cos ( u * four_pi - 10.99557429 ) + u / four_pi + 0.101321183 );",
          "dfu = A * ( (1 - sin( 4*pi*(u-0.875) ))/(4*pi) );", "d2fu =  - A * cos( 4*pi*(u-0.875) );"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};
    // The quotients are real divisions: 1 / 2 in the second velocity formula has to count as 0.5.
    // At u = 0.125 the first two velocity formulas then both give A * 0.0796.
    static const ProfileTable modTrapezoidal{
        Layout::Shared,
        "\tpi = 3.14159265358979323846;\n\tfour_pi = 12.56637061435917;\n\tA = (8 * pi / (2 + pi));\n",
        {{"(u < 0.125)", "fu = A * ((u - sin(four_pi * u) / four_pi) / four_pi);",
          "dfu = A * ((1 - cos(4 * pi * u)) / (4 * pi));", "d2fu = A * sin(4 * pi * u);"},
         {"(u < 0.375)", "fu = A * ((u * u) / 2 - 0.04542252 * u + 0.001479926023);",
          "dfu = A * (u + (1 / pi - 1 / 2) / 4);", "d2fu = A;"},
         {"(u < 0.625)", "fu = A * (-0.006332573978 * cos(four_pi * u - 4.71238898) + 0.329577471 * u - 0.0625);",
          "dfu = A * ((sin(4 * pi * (u - 0.375))) / (4 * pi) + (1 + 1 / pi) / 4);",
          "d2fu = A * cos(4 * pi * (u - 0.375)); "},
         {"(u < 0.875)", "fu = A * (-u * u / 2 + 0.954577471 * u - 0.25147992);", "dfu = A * (-u + (7 + 2 / pi) / 8);",
          "d2fu = -A;"},
         {"(u < 1)", "fu = A * (0.006332573978 * cos(four_pi * u - 10.99557429) + 0.079577471 * u + 0.125);",
          "dfu = A * ((-sin(4 * pi * (u - 0.875)) + 1) / (4 * pi));", "d2fu = -A * cos(4 * pi * (u - 0.875));"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};
    // The final else is the closing curve from 11/12 on, not a constant. At u = 1 its sine term
    // vanishes and fu is A/six_pi + A/18, about 0.488 + 0.512 = 1.
    static const ProfileTable msc50{
        Layout::Shared,
        "\tpi = 3.14159265358979323846;\n\tsix_pi = 18.849555921538759;\n\tA = 18*pi/(3+pi);\n",
        {{"(u < (1/12))", "fu = (A/six_pi)*(u - sin(six_pi*u)/six_pi);", "dfu = (A/six_pi)*(1-cos(six_pi*u));",
          "d2fu = A*sin(six_pi*u);"},
         {"(u < 0.25)",
          "fu = (A/2)*(u*u/2 - (1/(six_pi*six_pi))*cos(six_pi*u - pi/2) ) + A*u/six_pi - A*u/24 + A/576 - "
          "A/(pi*pi*72);",
          "dfu = (A/2)*( u + (1/six_pi)*sin(six_pi*u - pi/2) ) + A/six_pi - A/24;",
          "d2fu = A/2 + A/2*cos(six_pi*u - pi/2);"},
         {"(u < 0.75)", "fu = A*u/six_pi + A*u/12 - A/72;", "dfu = A/six_pi + A/12;", "d2fu = 0;"},
         {"(u < (11/12))",
          "fu = -(A/2)*( (1/(six_pi*six_pi))*cos(six_pi*u - pi*4.5) + u*u/2 ) + A*u/six_pi + A*u*11/24 + "
          "A/(pi*pi*72) - A*89/576;",
          "dfu = (A/2)*( (1/six_pi)*sin(six_pi*u - pi*4.5) - u ) + A/six_pi + A*11/24;",
          "d2fu = -A/2 + A/2*cos(six_pi*u - pi*4.5);"},
         {nullptr, "fu = (A/six_pi)*(u - (1/six_pi)*sin(six_pi*u) ) + A/18;", "dfu = (A/six_pi)*(1-cos(six_pi*u));",
          "d2fu = A*sin(six_pi*u);"}}};
    // new_n is n in units of alpha, so new_n*alpha is n again and the segments end at alpha, n,
    // 1-n and 1-alpha. With alpha = 0.125 and n = 0.5, new_n is 4, the constant middle piece has
    // no length, and A is about 5.528, the same as in the ModSine table. alpha must not be 0. With
    // n equal to alpha, the second and fourth segments would divide by zero, but they are empty
    // and so are not reached.
    static const ProfileTable genModSine{
        Layout::Part,
        "\tpi = 3.14159265358979323846;\n\tB = 2 * alpha / pi;\n\tnew_n = n / alpha;\n\tA = pi*pi/(  2*alpha*(  "
        "4*alpha*new_n*(new_n-2) + pi*new_n*(1 - 2*alpha*(new_n-1))  )  );\n\n",
        {{"(u < alpha )", "fu = A*B*(u - B*sin(u/B) );", "dfu = A*B*( 1 - cos(u/B));", "d2fu = A*sin(u/B);"},
         {"(u < new_n*alpha)",
          "fu = A*B*( u - ((new_n-1)^2)*B*cos( (u - alpha)/(B*(new_n-1)) ) + (B*new_n*(new_n-2)) );",
          "dfu = A*B*( 1 + (new_n-1)*sin( (u - alpha)/(B*(new_n-1)) ) );",
          "d2fu = A*cos((u - alpha)/(B*(new_n-1)));"},
         {"(u < (1-new_n*alpha))", "fu = A*B*new_n*( u + alpha*( 1 + 2*(new_n-2)/pi - new_n ) );",
          "dfu = A*B*new_n;", "d2fu = 0;"},
         {"(u < (1-alpha))",
          "fu = A*B*( u + ((new_n-1)^2)*B*cos( (u - (1-alpha))/(B*(new_n-1)) ) + "
          "(new_n-1+2*new_n*alpha*(1+(new_n-2)/pi - new_n)) );",
          "dfu = A*B*( 1 - (new_n-1)*sin( (u - (1-alpha))/(B*(new_n-1)) ) );",
          "d2fu = -A*cos((u - (1-alpha))/(B*(new_n-1)));"},
         {nullptr, "fu = A*B*(u - B*sin((u-1)/B) + 2*B*new_n*(new_n-2) + (new_n-1)*(1-2*new_n*alpha));",
          "dfu = A*B*( 1 - cos((u-1)/B));", "d2fu = A*sin((u-1)/B);"}}};
    static const ProfileTable poly345{
        Layout::Part,
        "",
        {{"u == 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u < 1", "fu = 10*u^3 - 15*u^4 + 6*u^5;", "dfu = 30*u^2 - 60*u^3 + 30*u^4;",
          "d2fu = 60*u - 180*u^2 + 120*u^3;"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};
    // TT moves the origin to the middle of the stroke. With only odd powers of TT, the curve is
    // symmetric about u = 0.5, where fu is 0.5 and dfu equals a1. BB and BM cancel out at the
    // ends: with both 0, the terms at TT = 0.5 are 0.8203 - 0.9844 + 0.9375 - 0.2734 = 0.5, which
    // makes fu 1.
    static const ProfileTable poly13579{
        Layout::Part,
        "\ta1 = (-BB - 8*BM + 1260)/768;\n\ta3 = BM/6;\n\ta5 = (BB - 8*BM - 252)/8;\n\ta7 = (-2*BB + 8*BM + 360)/3;\n\ta9 "
        "= (3*BB - 8*BM - 420)/3;\n\tTT = u - 0.5;\n\n",
        {{"u <= 0", "fu = 0;", "dfu = 0;", "d2fu = 0;"},
         {"u < 1", "fu =0.5 + a1*TT + a3*TT^3 + a5*TT^5 + a7*TT^7 + a9*TT^9;",
          "dfu = a1 + 3*a3*TT^2 + 5*a5*TT^4 + 7*a7*TT^6 + 9*a9*TT^8;",
          "d2fu = 6*a3*TT + 20*a5*TT^3 + 42*a7*TT^5 + 72*a9*TT^7;"},
         {nullptr, "fu = 1;", "dfu = 0;", "d2fu = 0;"}}};

    switch (profile) {
    case Trapezoidal: return trapezoidal;
    case PartialTrapezoidal: return partialTrapezoidal;
    case GenevaMechanism: return geneva;
    case Sine: return sine;
    case Cubic: return cubic;
    case PartialCubic: return partialCubic;
    case Cycloidal: return cycloidal;
    case ModSine: return modSine;
    case ModTrapezoidal: return modTrapezoidal;
    case MSC50: return msc50;
    case GenModSine: return genModSine;
    case Poly345: return poly345;
    case Poly13579: return poly13579;
    // A profile value without a case of its own is treated as the plain ramp.
    default: return ramp;
    }
}

// The preamble without the line that sets pi, which the cam declares as a
// constant.
std::string CamPreamble(const char* preamble)
{
    std::string text = preamble;
    const auto at = text.find(kPiLine);
    // A preamble that does not set pi passes through unchanged. Later lines may still use pi, as
    // pi2 = pi/2 does, and then read the cam's constant.
    if (at != std::string::npos) text.erase(at, std::strlen(kPiLine));
    return text;
}

// The chain of the quantities asked for (0 position, 1 velocity, 2
// acceleration), in that order within each segment.
std::string Chain(const ProfileTable& table, const std::vector<int>& quantities, bool blankAfterFirstTab)
{
    std::vector<ChainSegment> segments;
    std::vector<std::string> elseLines;
    int index = 0;
    for (const Row& row : table.rows) {
        std::vector<std::string> lines;
        for (int q : quantities) lines.push_back(q == 0 ? row.position : q == 1 ? row.velocity : row.acceleration);
        if (!row.condition) {
            // The row without a condition becomes the else body and is not counted in index, so
            // index numbers only the if segments.
            elseLines = std::move(lines);
            continue;
        }
        ++index;
        // The second and fourth segments of that block.
        segments.push_back({row.condition, std::move(lines), blankAfterFirstTab && (index == 2 || index == 4)});
    }
    return WriteChain(segments, elseLines);
}

std::string RampEquations(ChosenOutputs outputs)
{
    // A request for acceleration adds no text here, so asking for it alone gives an empty string.
    std::string text;
    if (outputs.position) text += "\tfu = u;\n";
    // The ramp is at rest exactly at both ends and has velocity 1 between them.
    if (outputs.velocity) text += WriteChain({{"u == 0", {"dfu = 0;"}}, {"u == 1", {"dfu = 0;"}}}, {"dfu = 1;"});
    return text;
}

}  // namespace

// Writes nested ifs rather than an elseif chain: each further segment sits one tab deeper inside
// the else of the one before. Segments A and B give "if A then", its lines, "else", "if B then",
// its lines, "else", the else lines, "end;", "end;". At least one segment is needed, because with
// none the text would be an else without an if.
std::string WriteChain(const std::vector<ChainSegment>& segments, const std::vector<std::string>& elseLines)
{
    auto tabs = [](std::size_t n) { return std::string(n, '\t'); };
    std::string text;
    for (std::size_t i = 1; i <= segments.size(); ++i) {
        const ChainSegment& s = segments[i - 1];
        if (i > 1) text += tabs(i - 1) + "else\n";
        text += tabs(i) + "if " + s.condition + " then\n";
        // Both forms hold i + 1 tabs; the special one only puts a blank after the first, which
        // changes the look of the text and not its meaning.
        for (const std::string& line : s.lines)
            text += (s.blankAfterFirstTab ? "\t " + tabs(i) : tabs(i + 1)) + line + "\n";
    }
    const std::size_t k = segments.size();
    text += tabs(k) + "else\n";
    for (const std::string& line : elseLines) text += tabs(k + 1) + line + "\n";
    // One end for each if opened above, innermost first, so that the indentation matches.
    for (std::size_t i = k; i >= 1; --i) text += tabs(i) + "end;\n";
    return text;
}

std::string ProfileEquations(MotionProfile profile, ChosenOutputs outputs, EquationStyle style)
{
    // A cam takes a single quantity, so this replaces whatever the caller chose. It has to come
    // before the ramp branch, which reads outputs too.
    if (style == EquationStyle::Cam) outputs = {false, true, false};
    const ProfileTable& table = Table(profile);
    if (table.layout == Layout::Ramp) return RampEquations(outputs);

    std::string text = style == EquationStyle::Cam ? CamPreamble(table.preamble) : std::string(table.preamble);
    const bool chosen[3] = {outputs.position, outputs.velocity, outputs.acceleration};
    if (table.layout == Layout::Shared) {
        std::vector<int> quantities;
        for (int q = 0; q < 3; ++q)
            if (chosen[q]) quantities.push_back(q);
        // With nothing chosen, the preamble and the conditions are still written, with empty
        // branches.
        text += Chain(table, quantities, false);
        if (style == EquationStyle::Cam) text += "\n";
        return text;
    }
    static const char* const comments[3] = {"\t// position part\n", "\t// velocity part\n", "\t// acceleration part\n"};
    // Each chosen quantity gets a complete chain of its own, repeating the same conditions. The
    // preamble stands only once, before the first.
    for (int q = 0; q < 3; ++q) {
        if (!chosen[q]) continue;
        text += comments[q];
        // The scaling line goes in front of the chain that computes its helper, so fu is written
        // above the H it uses. EvaluateProfile, which runs statements one after another, applies
        // it after the row instead.
        if (table.scaled[q]) text += table.scaled[q];
        // Only the acceleration chain of GenModSine has the lines with the extra blank.
        text += Chain(table, {q}, profile == GenModSine && q == 2);
        text += "\n";
    }
    return text;
}

// The declarations for the names that the preamble and rows of a profile assign, apart from the
// results fu, dfu and d2fu. A helper name added to a table needs adding here as well. Profiles
// without helpers give an empty string.
std::string ProfileHiddenVariables(MotionProfile profile, EquationStyle style)
{
    // Left out for the cam for the same reason that CamPreamble drops the assignment: pi is
    // already a constant there.
    const char* const pi = style == EquationStyle::Cam ? "" : "  real hidden pi;\n";
    switch (profile) {
    case PartialTrapezoidal: return "  real hidden a_max;\n  real hidden CV_2;\n";
    case GenevaMechanism: return std::string(pi) + "  real hidden pi2;\n  real hidden pi4;\n  real hidden sqrt2;\n";
    case Sine: return pi;
    case PartialCubic: return "  real hidden CY;\n  real hidden a_max;\n  real hidden H,dH,d2H;\n";
    case Cycloidal: return "  real hidden two_pi;\n";
    case ModSine: return std::string(pi) + "  real hidden four_pi;\n  real hidden two_pi2;\n  real hidden A;\n";
    case ModTrapezoidal: return std::string(pi) + "  real hidden four_pi;\n  real hidden A;\n";
    case MSC50: return std::string(pi) + "  real hidden six_pi;\n  real hidden A;\n";
    case GenModSine: return std::string(pi) + "  real hidden A,B;\n  real hidden new_n;\n";
    case Poly13579: return "  real hidden TT;\n  real hidden a1,a3,a5,a7,a9;\n";
    default: return "";
    }
}

}  // namespace profiles

// ---- Evaluation of the equations ----

namespace profiles {

namespace {

// A small reader of the expressions the tables hold: numbers, names,
// + - * / ^, unary minus, parentheses, sin cos sqrt arctan, and the
// comparisons < <= == of the conditions.
class Expression {
public:
    // Keeps references only, so the text and the map must outlive the object. A temporary text is
    // fine when Value is called in the same full expression, as EvaluateProfile does with the
    // conditions.
    Expression(const std::string& text, const std::map<std::string, double>& names) : s_(text), names_(names) {}

    // Reads one sum and at most one comparison, whose result comes back as 1 or 0. Text left after
    // that is ignored, which the conditions in parentheses rely on.
    double Value()
    {
        const double v = Sum();
        Blank();
        if (Peek() == '<') {
            ++at_;
            const bool orEqual = Peek() == '=';
            if (orEqual) ++at_;
            const double w = Sum();
            return orEqual ? v <= w : v < w;
        }
        if (Peek() == '=' && at_ + 1 < s_.size() && s_[at_ + 1] == '=') {
            at_ += 2;
            return v == Sum();
        }
        return v;
    }

private:
    void Blank()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    }
    char Peek()
    {
        // Skipping blanks here moves at_ itself, so after a Peek the position is on the character
        // it returned. The callers rely on this when they step over an operator or read a number
        // or name.
        Blank();
        return at_ < s_.size() ? s_[at_] : '\0';
    }
    double Sum()
    {
        double v = Product();
        for (char c = Peek(); c == '+' || c == '-'; c = Peek()) {
            ++at_;
            v = c == '+' ? v + Product() : v - Product();
        }
        return v;
    }
    double Product()
    {
        // Operators of equal rank are taken from left to right: 7/6*CY^3 is (7/6) times CY^3.
        double v = Unary();
        for (char c = Peek(); c == '*' || c == '/'; c = Peek()) {
            ++at_;
            v = c == '*' ? v * Unary() : v / Unary();
        }
        return v;
    }
    double Unary()
    {
        if (Peek() == '-') {
            ++at_;
            // The minus applies to the whole power, so -CY^2/2 is -(CY^2)/2 and not (-CY)^2/2.
            return -Unary();
        }
        const double base = Primary();
        if (Peek() == '^') {
            ++at_;
            // Reading the exponent with Unary allows a signed exponent and makes powers group from
            // the right.
            return std::pow(base, Unary());
        }
        return base;
    }
    double Primary()
    {
        const char c = Peek();
        if (c == '(') {
            ++at_;
            const double v = Sum();
            // The closing parenthesis is deliberately optional. In "(u < 0.125)" Sum stops at the
            // '<', this returns u without finding a ')', and Value then does the comparison and
            // leaves the last ')' unread. Insisting on the parenthesis here would make such
            // conditions fail.
            if (Peek() == ')') ++at_;
            return v;
        }
        // Numbers are doubles throughout, so 1/12 in a condition is 0.0833 and not an integer 0.
        if ((c >= '0' && c <= '9') || c == '.') {
            const char* start = s_.c_str() + at_;
            char* end = nullptr;
            const double v = platform::ParseDoubleC(start, &end);
            at_ += static_cast<std::size_t>(end - start);
            return v;
        }
        // A character that can start no operand, or the end of the text, leaves the name empty and
        // ends in the "unknown name" error below.
        std::string name;
        while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_')) name += s_[at_++];
        if (Peek() == '(') {
            // The argument with its parentheses is itself a primary, so the recursive call
            // consumes both of them.
            const double arg = Primary();
            if (name == "sin") return std::sin(arg);
            if (name == "cos") return std::cos(arg);
            if (name == "sqrt") return std::sqrt(arg);
            if (name == "arctan") return std::atan(arg);
            throw std::runtime_error("unknown function " + name);
        }
        const auto found = names_.find(name);
        if (found == names_.end()) throw std::runtime_error("unknown name " + name);
        return found->second;
    }

    const std::string& s_;
    const std::map<std::string, double>& names_;
    std::size_t at_ = 0;
};

// "name = expression;" into the names.
void Assign(const std::string& statement, std::map<std::string, double>& names)
{
    // The first '=' splits the statement. The name is trimmed of blanks and tabs because the
    // preamble lines start with a tab and the map is searched by the exact name.
    const auto eq = statement.find('=');
    std::string name = statement.substr(0, eq);
    name.erase(name.find_last_not_of(" \t") + 1);
    name.erase(0, name.find_first_not_of(" \t"));
    std::string expression = statement.substr(eq + 1);
    // Cuts at the last semicolon, which also drops a line end or blank behind it.
    expression = expression.substr(0, expression.rfind(';'));
    names[name] = Expression(expression, names).Value();
}

}  // namespace

// Computes position, velocity and acceleration at one u from the same strings that go into the
// model text. A name the strings use but nothing has set makes Expression throw a runtime_error,
// which passes through to the caller.
ProfileSample EvaluateProfile(MotionProfile profile, const ShapeParameters& shape, double u)
{
    // The shape parameters are entered under the names the table strings use; a profile that needs
    // only some of them ignores the rest.
    std::map<std::string, double> names{{"u", u},         {"CV", shape.cv}, {"CA", shape.ca}, {"alpha", shape.alpha},
                                        {"n", shape.n},    {"BB", shape.bb}, {"BM", shape.bm}};
    const ProfileTable& table = Table(profile);
    // The ramp has no rows to evaluate, so its values are given here and must agree with
    // RampEquations.
    if (table.layout == Layout::Ramp) return {u, u == 0 || u == 1 ? 0.0 : 1.0, 0};
    std::string preamble = table.preamble;
    // Runs the preamble line by line, so that pi is set before pi2 uses it. The blank line that
    // closes some preambles has no '=' and is skipped.
    for (std::size_t at = 0, end; at < preamble.size(); at = end + 1) {
        end = preamble.find('\n', at);
        if (end == std::string::npos) end = preamble.size();
        const std::string line = preamble.substr(at, end - at);
        if (line.find('=') != std::string::npos) Assign(line, names);
    }
    for (const Row& row : table.rows) {
        // A null condition is the final else and is taken without a test.
        if (row.condition && Expression(row.condition, names).Value() == 0) continue;
        Assign(row.position, names);
        Assign(row.velocity, names);
        Assign(row.acceleration, names);
        // Stopping at the first match gives the same choice as the nested ifs; going on would let
        // the final else overwrite the result.
        break;
    }
    // Only the partial cubic has these lines. They need the H, dH and d2H of the chosen row and so
    // come after the loop; for the other tables the row has already set fu, dfu and d2fu.
    for (const char* scaled : table.scaled)
        if (scaled) Assign(scaled, names);
    return {names["fu"], names["dfu"], names["d2fu"]};
}

}  // namespace profiles
