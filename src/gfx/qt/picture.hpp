#pragma once
// A whole picture as an SVG, PNG or PDF file's bytes: the one way views are
// written to files from the command line.

#include <functional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QPainter>

namespace kestrova::gfx::qt {

enum class PictureFormat { Svg, Png, Pdf, Unknown };

// The format a file name asks for by its extension (any case).
PictureFormat picture_format_of(std::string_view path);

enum class PictureResult { Ok, TooLarge, Failed };

// Draws a `width` x `height` pixel picture through `draw` (96 dots per inch;
// the PDF page is exactly the picture) into `bytes`. TooLarge when the image
// of a PNG cannot be had; Failed when drawing or encoding failed.
PictureResult render_picture(PictureFormat format, int width, int height, const std::string& title,
                             const std::function<void(QPainter&)>& draw, QByteArray& bytes);

}  // namespace kestrova::gfx::qt
