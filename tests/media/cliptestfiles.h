#pragma once

// Clips as the workstation records them, for the transcoding tests and the bench: Motion-JPEG
// 4:2:2 (YCbCr, full range, each frame a whole JPEG with its tables) in an AVI, the picture an
// ultrasound fan of speckle that drifts from frame to frame, so that the encoder meets motion and
// fine grain as in a real examination rather than a still or a flat field.

#include "../dicom/avitestfiles.h"

#include <QList>
#include <QRandomGenerator>
#include <QSize>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <memory>

namespace zedirezov::testing {

struct ClipRecipe
{
    QSize size{640, 480};
    quint32 scale = 1; ///< the frame rate is rate / scale
    quint32 rate = 25;
    int frames = 500;
    quint32 microsecondsPerFrame = 0; ///< the main header's; 0 as the rate gives it
    int damagedEvery = 0;             ///< frames 5, 5 + n, 5 + 2n… stored damaged; 0 none
    bool damagedEmpty = false;        ///< damaged as an empty chunk (a dropped frame), else as bytes that are no JPEG
};

/// Writes the clip; an empty string when it is written, else why not.
inline QString writeSpeckleClip(const QString &path, const ClipRecipe &recipe)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return QStringLiteral("libavcodec has no Motion-JPEG encoder");
    auto freeCodec = [](AVCodecContext *c) { avcodec_free_context(&c); };
    std::unique_ptr<AVCodecContext, decltype(freeCodec)> e(avcodec_alloc_context3(codec), freeCodec);
    const int w = recipe.size.width(), h = recipe.size.height();
    e->width = w;
    e->height = h;
    e->pix_fmt = AV_PIX_FMT_YUVJ422P;
    e->time_base = AVRational{int(recipe.scale), int(recipe.rate)};
    e->flags |= AV_CODEC_FLAG_QSCALE;
    e->global_quality = FF_QP2LAMBDA * 3;
    if (avcodec_open2(e.get(), codec, nullptr) < 0)
        return QStringLiteral("the Motion-JPEG encoder does not open");

    // A speckle field larger than the picture; each frame looks at it from a drifting place.
    const int fieldW = w + 64, fieldH = h + 64;
    QByteArray field(qsizetype(fieldW) * fieldH, '\0');
    QRandomGenerator random(19);
    for (qsizetype i = 0; i < field.size(); ++i)
        field[i] = char(random.bounded(256) * random.bounded(256) / 255);
    // The fan's brightness at each place, darker with depth, black outside it.
    QList<float> gain(qsizetype(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - w / 2.0, double(y)) / h, angle = std::atan2(x - w / 2.0, double(y));
            gain[qsizetype(y) * w + x] = r < 0.95 && std::abs(angle) < 0.7 ? float(1.0 - r * 0.6) : 0.0f;
        }
    AviHeader header;
    header.size = recipe.size;
    header.scale = recipe.scale;
    header.rate = recipe.rate;
    header.microsecondsPerFrame = recipe.microsecondsPerFrame ? recipe.microsecondsPerFrame
                                                              : quint32(1e6 * recipe.scale / recipe.rate + 0.5);
    AviWriter avi(path, header);
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    frame->format = e->pix_fmt;
    frame->width = w;
    frame->height = h;
    av_frame_get_buffer(frame, 0);
    for (int n = 0; n < recipe.frames; ++n) {
        av_frame_make_writable(frame);
        const int dx = int(32 + 24 * std::sin(n / 20.0)), dy = int(32 + 24 * std::cos(n / 27.0));
        for (int y = 0; y < h; ++y) {
            uchar *line = frame->data[0] + qsizetype(y) * frame->linesize[0];
            const uchar *speckle = reinterpret_cast<const uchar *>(field.constData()) + qsizetype(y + dy) * fieldW + dx;
            const float *g = gain.constData() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x)
                line[x] = uchar(speckle[x] * g[x]);
        }
        for (int plane : {1, 2})
            for (int y = 0; y < h; ++y)
                memset(frame->data[plane] + qsizetype(y) * frame->linesize[plane], 128, size_t(w / 2));
        frame->pts = n;
        if (avcodec_send_frame(e.get(), frame) < 0 || avcodec_receive_packet(e.get(), packet) < 0)
            return QStringLiteral("frame %1 does not encode").arg(n);
        if (recipe.damagedEvery > 0 && n % recipe.damagedEvery == 5 % recipe.damagedEvery)
            avi.add(recipe.damagedEmpty ? QByteArray() : QByteArray("\xFF\xD8\xFF\xDB\x00\x43 no JPEG", 15));
        else
            avi.add(QByteArray(reinterpret_cast<const char *>(packet->data), packet->size));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return avi.finish() ? QString() : QStringLiteral("the AVI file is not written");
}

} // namespace zedirezov::testing
