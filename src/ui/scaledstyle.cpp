/*
 * Makes the platform style's option circles, check boxes and scroll bars grow by an integer scale.
 * pixelMetric multiplies their sizes by the scale, and the two draw overrides have the base style
 * paint them at design size into a painter scaled up by the same factor. atDesignSize_ is set
 * around that painting so the base style's own metric queries return unscaled values; without it
 * the sizes would be scaled twice.
 */
#include "ui/scaledstyle.h"

#include <QPainter>
#include <QStyleOption>

// On the desktop's own style, as at scale 1.
ScaledStyle::ScaledStyle(int scale) : QProxyStyle(nullptr), scale_(scale) {}

int ScaledStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  const int base = QProxyStyle::pixelMetric(metric, option, widget);
  // For example, a base metric of 13 at scale 2 becomes 26 outside the scaled painting.
  if (atDesignSize_) return base;
  switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing:
    case PM_ScrollBarExtent:
    case PM_ScrollBarSliderMin:
      return base * scale_;
    default:
      return base;
  }
}

namespace {

// Runs `draw` with the painter scaled up, on the option's rectangle scaled down.
template <class Option, class Draw>
void drawAtDesignSize(const Option* option, QPainter* painter, int scale, Draw draw) {
  Option o(*option);
  const QPoint at = option->rect.topLeft();
  // Integer division rounds down: a 27×27 rect at scale 2 becomes 13×13 and is painted over 26×26
  // pixels.
  o.rect = QRect(QPoint(0, 0), option->rect.size() / scale);
  painter->save();
  // Translating before scaling keeps the top-left corner in device pixels.
  painter->translate(at);
  painter->scale(scale, scale);
  draw(o);
  painter->restore();
}

}  // namespace

void ScaledStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  if (scale_ > 1 && !atDesignSize_ && (element == PE_IndicatorRadioButton || element == PE_IndicatorCheckBox)) {
    atDesignSize_ = true;
    drawAtDesignSize(option, painter, scale_, [&](const QStyleOption& o) { QProxyStyle::drawPrimitive(element, &o, painter, widget); });
    atDesignSize_ = false;
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ScaledStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
  // A non-slider option casts to null and goes to the base style unchanged.
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (scale_ > 1 && !atDesignSize_ && control == CC_ScrollBar && bar) {
    atDesignSize_ = true;
    drawAtDesignSize(bar, painter, scale_, [&](const QStyleOptionSlider& o) { QProxyStyle::drawComplexControl(control, &o, painter, widget); });
    atDesignSize_ = false;
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}
