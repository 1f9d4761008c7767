#pragma once
// Template geometry is stored in screen pixels of 96 per inch; paper sizes
// and margins in millimetres. The layer works in millimetres throughout.
namespace zk::report {

constexpr double kPxPerMm = 96.0 / 25.4;

constexpr double pxToMm(double px)
{
    return px / kPxPerMm;
}
constexpr double mmToPx(double mm)
{
    return mm * kPxPerMm;
}

} // namespace zk::report
