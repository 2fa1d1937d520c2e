/*
 * Maps a file extension to a picture format and renders a drawing callback into PNG, SVG or PDF
 * bytes. render_picture opens a QBuffer over the caller's byte array, gives each format a paint
 * device that writes into it, and lets the callback draw with a QPainter on that device. The
 * result is Ok only when painting or encoding reported success and some bytes were written; an
 * unknown format yields Failed.
 */
#include "gfx/qt/picture.hpp"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace kestrova::gfx::qt {

PictureFormat picture_format_of(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return PictureFormat::Unknown;
    std::string ext(path.substr(dot + 1));
    // Only ASCII letters are lowered, so "Pic.SVG" and "pic.svg" both give Svg.
    for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "svg") return PictureFormat::Svg;
    if (ext == "png") return PictureFormat::Png;
    if (ext == "pdf") return PictureFormat::Pdf;
    return PictureFormat::Unknown;
}

PictureResult render_picture(PictureFormat format, int width, int height, const std::string& title,
                             const std::function<void(QPainter&)>& draw, QByteArray& bytes) {
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool ok = false;
    switch (format) {
    case PictureFormat::Png: {
        QImage image(width, height, QImage::Format_RGB32);
        // A null image means one of this size could not be made, as with zero or very large
        // dimensions.
        if (image.isNull()) return PictureResult::TooLarge;
        {
            // The painter lives in its own block so that it has ended before the image is saved.
            QPainter painter(&image);
            draw(painter);
        }
        ok = image.save(&buffer, "PNG");
        break;
    }
    case PictureFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setResolution(96);
        svg.setTitle(QString::fromStdString(title));
        QPainter painter;
        if (painter.begin(&svg)) {
            draw(painter);
            ok = painter.end();
        }
        break;
    }
    case PictureFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        pdf.setTitle(QString::fromStdString(title));
        // At 96 dots per inch a pixel is 0.75 point: 960 x 480 pixels give an exact 720 x 360
        // point page with no margins.
        const QPageSize size(QSizeF(width * 72.0 / 96.0, height * 72.0 / 96.0), QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
        pdf.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (painter.begin(&pdf)) {
            draw(painter);
            ok = painter.end();
        }
        break;
    }
    case PictureFormat::Unknown: break;
    }
    buffer.close();
    return ok && !bytes.isEmpty() ? PictureResult::Ok : PictureResult::Failed;
}

}  // namespace kestrova::gfx::qt
