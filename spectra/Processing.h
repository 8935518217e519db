#pragma once
// The processing operations on a curve of the graph: the value processing of
// the document (document/ValueProcessing.h) run on the curve's values under
// its lock, with the owner asked to repaint after the lock is released, as
// every data-changing curve operation does.

#include <cstdint>

#include "document/ValueProcessing.h"

class TSpCurveZQ735;

// Divides every stored value by k; |k| <= 1e-6 leaves the curve alone and
// nobody is told.
void ScaleAbsorption(TSpCurveZQ735& curve, float k);

// An empty curve is left alone and no repaint is asked.
void Smooth(TSpCurveZQ735& curve);
void Differentiate(TSpCurveZQ735& curve);
