#include "media/cliptranscoder.h"

#include "common/temporarypaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zedirezov::media {

namespace {

struct FormatInputFree
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct FormatOutputFree
{
    void operator()(AVFormatContext *c) const
    {
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecFree
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScaleFree
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

QString avText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// "file:" first, so that a name holding a colon is never taken for another protocol.
QByteArray fileUrl(const QString &path)
{
    return "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// The encoder's settings, measured on a 640x480 speckle clip at 25 frames a second (bench_transcode):
// "veryfast" runs at about 10 times real time on one core, decoding included, and a quality of 20
// keeps the speckle of the pictures at about a twentieth of the Motion-JPEG's bytes.
constexpr const char *kPreset = "veryfast";
constexpr const char *kQuality = "20";

class Transcoder
{
public:
    Transcoder(const QString &aviPath, const QString &partPath, const QString &target, double frameTimeMs)
        : m_avi(aviPath), m_part(partPath), m_target(target), m_frameTimeMs(frameTimeMs)
    {}

    QString run();

private:
    QString openInput();
    QString openOutput(const AVFrame &first);
    QString decode(const AVPacket *packet);
    QString encode(const AVFrame *frame);
    QString convertAndEncode(const AVFrame &decoded);

    QString m_avi;
    QString m_part;
    QString m_target; ///< the name the messages give
    double m_frameTimeMs = 0;
    std::unique_ptr<AVFormatContext, FormatInputFree> m_input;
    std::unique_ptr<AVCodecContext, CodecFree> m_decoder;
    std::unique_ptr<AVCodecContext, CodecFree> m_encoder;
    std::unique_ptr<AVFormatContext, FormatOutputFree> m_output;
    std::unique_ptr<SwsContext, ScaleFree> m_scale;
    std::unique_ptr<AVFrame, FrameFree> m_decoded{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameFree> m_converted{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree> m_packet{av_packet_alloc()};
    int m_stream = -1;
    AVRational m_timeBase{0, 1};
    int64_t m_lastPts = AV_NOPTS_VALUE;
    qint64 m_framesDecoded = 0;
};

QString Transcoder::openInput()
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *input = nullptr;
    const int opened = avformat_open_input(&input, fileUrl(m_avi).constData(), av_find_input_format("avi"), &options);
    av_dict_free(&options);
    if (opened < 0)
        return u"不是可读的 AVI 文件（%1）"_s.arg(avText(opened));
    m_input.reset(input);
    if (const int found = avformat_find_stream_info(input, nullptr); found < 0)
        return u"无法读取 AVI 文件的流信息（%1）"_s.arg(avText(found));
    const AVCodec *codec = nullptr;
    m_stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return u"AVI 文件中没有可解码的视频"_s;
    const AVStream *stream = input->streams[m_stream];
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return u"AVI 文件的视频流头没有给出帧率"_s;
    m_decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(m_decoder.get(), stream->codecpar);
    m_decoder->pkt_timebase = stream->time_base;
    // An AVI video stream counts its time in frames, so a frame's time given by the caller is the tick.
    m_timeBase = stream->time_base;
    if (m_frameTimeMs > 0)
        av_reduce(&m_timeBase.num, &m_timeBase.den, qRound64(m_frameTimeMs * 1000), 1000000, INT_MAX);
    m_decoder->thread_count = 1;
    if (const int ready = avcodec_open2(m_decoder.get(), codec, nullptr); ready < 0)
        return u"无法打开视频解码器（%1）"_s.arg(avText(ready));
    return {};
}

// The encoder and the MP4 file, once the first frame gives the size that the headers leave unsure.
QString Transcoder::openOutput(const AVFrame &first)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return u"本程序所用的 libavcodec 没有 H.264 编码器 libx264"_s;
    const int width = first.width & ~1;
    const int height = first.height & ~1;
    if (width < 2 || height < 2)
        return u"视频画面只有 %1×%2 像素"_s.arg(first.width).arg(first.height);
    m_encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *e = m_encoder.get();
    const AVRational rate = m_frameTimeMs > 0 ? av_inv_q(m_timeBase)
                                              : av_guess_frame_rate(m_input.get(), m_input->streams[m_stream], nullptr);
    e->width = width;
    e->height = height;
    e->pix_fmt = AV_PIX_FMT_YUV420P;
    e->time_base = m_timeBase;
    e->framerate = rate;
    e->gop_size = rate.num > 0 && rate.den > 0 ? qBound(1, int(2 * av_q2d(rate) + 0.5), 600)
                                               : 50; // a seek point every 2 s
    e->color_range = AVCOL_RANGE_MPEG;
    e->colorspace = AVCOL_SPC_SMPTE170M;
    e->thread_count = 1;
    e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // MP4 keeps the parameter sets in its header
    av_opt_set(e->priv_data, "preset", kPreset, 0);
    av_opt_set(e->priv_data, "crf", kQuality, 0);
    if (const int ready = avcodec_open2(e, codec, nullptr); ready < 0)
        return u"无法打开 H.264 编码器（%1）"_s.arg(avText(ready));

    AVFormatContext *output = nullptr;
    if (const int made = avformat_alloc_output_context2(&output, nullptr, "mp4", fileUrl(m_part).constData()); made < 0)
        return u"无法建立 MP4 文件（%1）"_s.arg(avText(made));
    m_output.reset(output);
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream)
        return u"无法建立 MP4 文件的视频流"_s;
    avcodec_parameters_from_context(stream->codecpar, e);
    stream->time_base = e->time_base;
    stream->avg_frame_rate = rate;
    if (const int opened = avio_open(&output->pb, output->url, AVIO_FLAG_WRITE); opened < 0)
        return u"无法写入 %1（%2）"_s.arg(QDir::toNativeSeparators(m_target), avText(opened));
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0); // the index first: playback starts at once
    const int written = avformat_write_header(output, &options);
    av_dict_free(&options);
    return written < 0 ? u"无法写入 MP4 文件头（%1）"_s.arg(avText(written)) : QString();
}

// Every packet the encoder has ready into the file; a null frame drains it.
QString Transcoder::encode(const AVFrame *frame)
{
    if (const int sent = avcodec_send_frame(m_encoder.get(), frame); sent < 0)
        return u"H.264 编码失败（%1）"_s.arg(avText(sent));
    for (;;) {
        const int got = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return {};
        if (got < 0)
            return u"H.264 编码失败（%1）"_s.arg(avText(got));
        m_packet->stream_index = 0;
        av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_output->streams[0]->time_base);
        if (const int written = av_interleaved_write_frame(m_output.get(), m_packet.get()); written < 0)
            return u"无法写入 %1（%2）"_s.arg(QDir::toNativeSeparators(m_target), avText(written));
    }
}

QString Transcoder::convertAndEncode(const AVFrame &decoded)
{
    if (!m_encoder)
        if (const QString why = openOutput(decoded); !why.isEmpty())
            return why;
    // A frame of another size is scaled to the first one's; an odd last column or row is left out.
    m_scale.reset(sws_getCachedContext(m_scale.release(), decoded.width & ~1, decoded.height & ~1,
                                       AVPixelFormat(decoded.format), m_encoder->width, m_encoder->height,
                                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scale || decoded.width < 2 || decoded.height < 2)
        return u"无法转换视频帧的像素格式"_s;
    AVFrame *out = m_converted.get();
    av_frame_unref(out);
    out->format = AV_PIX_FMT_YUV420P;
    out->width = m_encoder->width;
    out->height = m_encoder->height;
    out->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(out, 0) < 0)
        return u"内存不足"_s;
    sws_scale(m_scale.get(), decoded.data, decoded.linesize, 0, decoded.height & ~1, out->data, out->linesize);
    // The clip's own timing; frames that claim no time, or an earlier one, follow the last.
    int64_t pts = decoded.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE || (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts))
        pts = m_lastPts == AV_NOPTS_VALUE ? 0 : m_lastPts + 1;
    m_lastPts = pts;
    out->pts = pts;
    return encode(out);
}

// A frame that does not decode is left out (its time stays empty), as a player skips it.
QString Transcoder::decode(const AVPacket *packet)
{
    const int sent = avcodec_send_packet(m_decoder.get(), packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
        return u"视频解码失败（%1）"_s.arg(avText(sent));
    for (;;) {
        const int got = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF || got == AVERROR_INVALIDDATA)
            return {};
        if (got < 0)
            return u"视频解码失败（%1）"_s.arg(avText(got));
        ++m_framesDecoded;
        const QString why = convertAndEncode(*m_decoded);
        av_frame_unref(m_decoded.get());
        if (!why.isEmpty())
            return why;
    }
}

QString Transcoder::run()
{
    if (const QString why = openInput(); !why.isEmpty())
        return why;
    for (;;) {
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return u"读取 AVI 文件失败（%1）"_s.arg(avText(read));
        // An empty chunk is a dropped frame; sent, it would end the decoding.
        QString why;
        if (m_packet->stream_index == m_stream && m_packet->size > 0)
            why = decode(m_packet.get());
        av_packet_unref(m_packet.get());
        if (!why.isEmpty())
            return why;
    }
    if (const QString why = decode(nullptr); !why.isEmpty())
        return why;
    if (m_framesDecoded == 0)
        return u"视频中没有可解码的帧"_s;
    if (const QString why = encode(nullptr); !why.isEmpty())
        return why;
    if (const int written = av_write_trailer(m_output.get()); written < 0)
        return u"无法写入 %1（%2）"_s.arg(QDir::toNativeSeparators(m_target), avText(written));
    if (const int closed = avio_closep(&m_output->pb); closed < 0)
        return u"无法写入 %1（%2）"_s.arg(QDir::toNativeSeparators(m_target), avText(closed));
    return {};
}

// The data on the disc before the rename, so that after a crash the file is there whole or not at all.
bool synced(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

} // namespace

QString transcodeClipToMp4(const QString &aviPath, const QString &mp4Path, double frameTimeMs)
{
    av_log_set_level(AV_LOG_QUIET); // the reasons are returned; the libraries' chatter is not the user's
    const QFileInfo target(mp4Path);
    const QString part = target.absolutePath() + u"/."_s + target.fileName() + u'.'
        + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36);
    temporarypaths::add(part);
    QString why = Transcoder(aviPath, part, mp4Path, frameTimeMs).run();
    if (why.isEmpty() && !synced(part))
        why = u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(mp4Path), qt_error_string(errno));
    if (why.isEmpty() && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(mp4Path).constData()) != 0)
        why = u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(mp4Path), qt_error_string(errno));
    if (!why.isEmpty())
        QFile::remove(part);
    temporarypaths::forget(part);
    if (why.isEmpty())
        return {};
    return u"视频 %1 无法转换为 MP4：%2"_s.arg(QDir::toNativeSeparators(aviPath), why);
}

} // namespace zedirezov::media
