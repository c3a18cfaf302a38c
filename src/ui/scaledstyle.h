#pragma once
#include <QProxyStyle>

// The platform style at an integer window scale: option circles, check boxes and scroll bars
// (with their arrows) grow with the scale like the text beside them.
class ScaledStyle : public QProxyStyle {
 public:
  explicit ScaledStyle(int scale);
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;

 private:
  int scale_;
  mutable bool atDesignSize_ = false;  // while the base style draws into a scaled painter
};
