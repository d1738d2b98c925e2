/*
 * Creates, removes and checks the spline records that the keyed list holds as raw pointers.
 */
#include "splines/Spline.h"

int Spline::compare(const Spline& other) const {
    return compareKeys(key, other.key);
}

Spline& createSpline(SplineState& state, int index) {
    // Order starts at 0, so splineFits rejects the record until the caller fills it in.
    auto* spline = new Spline();
    spline->key = index;
    spline->controlPoints = std::make_unique<Vector[]>(MAX_CONTROL_POINTS);
    state.splines.insert(spline);
    return *spline;
}

void deleteSpline(SplineState& state, int index) {
    Spline* spline = state.splines.find(index);
    if (spline == nullptr) {
        return;
    }
    spline->controlPoints.reset();
    // Unlinked before the delete, so the list never holds a dangling pointer.
    state.splines.removeKey(index);
    delete spline;
    state.splineCount -= 1;
}

bool splineFits(const Spline& spline) {
    return spline.order >= 1 && spline.order <= MAX_SPLINE_ORDER && spline.lastIndex >= 0 &&
           spline.lastIndex < MAX_CONTROL_POINTS && spline.controlPoints != nullptr;
}
