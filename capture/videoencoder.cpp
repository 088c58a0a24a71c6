/*
 * Encodes pictures and stereo sound into one media file through FFmpeg. open() chooses the
 * container by the file name, locks a file beside the target, sets up the streams asked for and
 * writes the header. Pictures then reach `_picture` through convertPicture() or copyPicture() and
 * are encoded by encodePicture(), while writeSound() gathers samples into frames of the encoder's
 * size; both end in send(), which drains the encoder into the muxer. finish() flushes the
 * encoders, completes the file and renames it over the target. Failures go through fail(), which
 * keeps the message and returns false.
 */
#include "capture/videoencoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "capture/yuv420layout.h"
#include "log/check.h"
#include "log/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// FFmpeg's own messages reach the program's log, and only those that report an error: the
// encoders' statistics are noise on the console, and failures come back as results too.
void toLog(void* context, int level, const char* format, va_list arguments)
{
    // FFmpeg's levels fall as messages get more serious, so a greater level is a warning or less.
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[1024] = {};
    // Zero leaves out the prefix that names the FFmpeg component. A message longer than `line` is
    // cut off.
    int printPrefix = 0;
    av_log_format_line(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::string_view text(line);
    // FFmpeg ends its messages with a line break of its own; what is only a line break is dropped
    // altogether.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    if (!text.empty()) {
        Log::error() << "FFmpeg: " << text;
    }
}

// Matroska files get lossless FFV1 pictures, every other container H.264.
bool lossless(const AVOutputFormat* format)
{
    return std::string(format->name).find("matroska") != std::string::npos;
}

std::string describe(int code)
{
    // av_strerror() fills in a generic text for a code it does not know, so the result says
    // something in that case too.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

std::unique_ptr<VideoEncoder> VideoEncoder::open(const Settings& settings, std::string& whyNot)
{
    // The callback is global to the process: it also receives messages from FFmpeg calls made
    // elsewhere.
    av_log_set_callback(toLog);
    std::unique_ptr<VideoEncoder> encoder(new VideoEncoder(settings));
    // The message is copied out before the encoder goes away; its destructor releases whatever
    // openFile() had set up by then.
    if (!encoder->openFile()) {
        whyNot = encoder->error();
        return nullptr;
    }
    return encoder;
}

bool VideoEncoder::keepsOddSides(const std::string& path)
{
    // Decided by the file name alone, without opening anything. An unknown name gives null and so
    // false.
    const AVOutputFormat* container = av_guess_format(nullptr, path.c_str(), nullptr);
    return container != nullptr && lossless(container);
}

// For "show.mp4" the capture grows in "show.mp4.capturing". Being in the same directory, it can be
// renamed onto the target without a copy.
VideoEncoder::VideoEncoder(Settings settings) : _settings(std::move(settings)), _aside(_settings.path + ".capturing") {}

// Works from any stage of a partly failed openFile(), as FFmpeg's free functions accept null. The
// output is closed before dropAside() gives up the lock, so nothing is written to the file after
// that, and before the format context is freed, which does not close it. The streams belong to
// that context and need no call of their own.
VideoEncoder::~VideoEncoder()
{
    if (_format != nullptr && _format->pb != nullptr) {
        avio_closep(&_format->pb);
    }
    dropAside();
    sws_freeContext(_scaler);
    av_packet_free(&_packet);
    av_frame_free(&_sound);
    av_frame_free(&_picture);
    avcodec_free_context(&_audio);
    avcodec_free_context(&_video);
    avformat_free_context(_format);
}

// Returns false so that a caller can record the reason and leave in one statement.
bool VideoEncoder::fail(const std::string& what)
{
    _error = what;
    return false;
}

bool VideoEncoder::fail(const std::string& what, int code)
{
    return fail(what + ": " + describe(code));
}

// The file beside the path, created and locked for this capture alone. Another capture that
// holds it keeps it: only the holder of the lock truncates, renames or deletes it.
bool VideoEncoder::lockAside()
{
    // Opened without O_TRUNC, as the file may belong to a running capture until the lock is held.
    // O_CLOEXEC keeps a child process from inheriting the descriptor, which would hold the lock
    // beyond this object's life.
    _lock = ::open(_aside.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (_lock < 0) {
        return fail("cannot write " + _settings.path + ": " + std::strerror(errno));
    }
    if (::flock(_lock, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may change errno.
        const int error = errno;
        ::close(std::exchange(_lock, -1));
        if (error == EWOULDBLOCK) {
            return fail("another capture is writing it");
        }
        return fail("cannot write " + _settings.path + ": " + std::strerror(error));
    }
    return true;
}

void VideoEncoder::dropAside()
{
    // No lock means that the file was never ours or was already dropped, as when the destructor
    // runs after a successful finish().
    if (_lock < 0) {
        return;
    }
    // Once finish() has renamed the file, the name beside the target is no longer this capture's
    // to delete. An unfinished file is deleted while the lock is still held.
    if (!_finished) {
        ::unlink(_aside.c_str());
    }
    ::close(std::exchange(_lock, -1));
}

std::string VideoEncoder::containers() const
{
    return _settings.pictures ? ".mp4, .mkv or .mov" : ".m4a or .mka";
}

// Asked before anything is written, so that a container that cannot hold the streams is
// named as the reason instead of failing at its header in FFmpeg's words.
bool VideoEncoder::holdsStreams()
{
    const bool ffv1 = lossless(_format->oformat);
    // Matroska takes FFV1 only through its catch-all for video, which counts as unofficial.
    const bool video = !_settings.pictures
                       || avformat_query_codec(_format->oformat, ffv1 ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_H264,
                                               ffv1 ? FF_COMPLIANCE_UNOFFICIAL : FF_COMPLIANCE_NORMAL)
                              == 1;
    // A stream that was not asked for counts as held. Only an answer of 1 is a yes: the query
    // gives a negative code when it does not know.
    const bool sound
        = !_settings.sound || avformat_query_codec(_format->oformat, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) == 1;
    if (video && sound) {
        return true;
    }
    // Names just the streams asked for: pictures and sound for a container other than Matroska
    // read "H.264 video with AAC sound".
    const std::string pictures = ffv1 ? "FFV1 video" : "H.264 video";
    const std::string streams = !_settings.sound      ? pictures
                                : !_settings.pictures ? std::string("AAC sound")
                                                      : pictures + " with AAC sound";
    return fail(std::string("the ") + _format->oformat->name + " format cannot hold " + streams + " (use "
                + containers() + ")");
}

// The order matters: the container is settled before any file exists, the lock is taken before the
// file is emptied, and the streams are complete before the header that describes them is written.
bool VideoEncoder::openFile()
{
    // Asked first, as asking never logs: FFmpeg would otherwise say it in its own words too.
    const AVOutputFormat* container = av_guess_format(nullptr, _settings.path.c_str(), nullptr);
    // The -1 leads an unknown name to the same message as a failed allocation of the context.
    int result = container == nullptr
                     ? -1
                     : avformat_alloc_output_context2(&_format, container, nullptr, _settings.path.c_str());
    if (result < 0 || _format == nullptr) {
        return fail("no video format is known for the file name " + _settings.path + " (use " + containers() + ")");
    }
    if (!holdsStreams()) {
        return false;
    }
    // The muxer opens its file again by name to put the index in front (faststart).
    av_freep(&_format->url);
    // Duplicated with FFmpeg's own allocator, because the format context frees its url itself.
    _format->url = av_strdup(_aside.c_str());
    if (_format->url == nullptr) {
        return fail("cannot set up the file", AVERROR(ENOMEM));
    }
    // Evaluated from left to right, so no encoder is started while another capture holds the file.
    if (!lockAside() || (_settings.pictures && !addVideo()) || (_settings.sound && !addAudio())) {
        return false;
    }
    // Opening for writing empties what an earlier, interrupted capture may have left there; by now
    // the lock is held.
    result = avio_open(&_format->pb, _aside.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        return fail("cannot write " + _settings.path, result);
    }
    AVDictionary* options = nullptr;
    // The index goes to the front once the file is complete, so a player can start at once.
    if (std::string(_format->oformat->name).find("mp4") != std::string::npos
        || std::string(_format->oformat->name).find("mov") != std::string::npos) {
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    // The muxer may replace the streams' time bases here, which is why send() converts each
    // packet's times.
    result = avformat_write_header(_format, &options);
    // The call leaves the options it did not use in the dictionary, so it is freed whether or not
    // the header was written.
    av_dict_free(&options);
    if (result < 0) {
        return fail("cannot write " + _settings.path, result);
    }
    _packet = av_packet_alloc();
    return true;
}

// Fills in the settings only; `codec` is handed back so that addVideo() can open the encoder after
// adding what both formats share.
bool VideoEncoder::addH264(const AVCodec*& codec)
{
    codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (codec == nullptr) {
        return fail("this FFmpeg has no H.264 encoder");
    }
    _video = avcodec_alloc_context3(codec);
    if (_video == nullptr) {
        return fail("cannot set up the video stream", AVERROR(ENOMEM));
    }
    // 4:2:0 pictures need even sides.
    _video->width = std::max(2, _settings.width & ~1);
    // Clearing the lowest bit rounds down: 721 becomes 720. A side of 1 would become 0 and is
    // raised to 2.
    _video->height = std::max(2, _settings.height & ~1);
    _video->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most two seconds between key frames, 120 pictures at 60 fps, which bounds how far a
    // player must decode when seeking.
    _video->gop_size = _settings.fps * 2;
    // These options belong to the encoder, not to the common context. The results are not looked
    // at: an encoder without such an option simply keeps its defaults. "crf" asks for constant
    // quality instead of a fixed bit rate.
    av_opt_set(_video->priv_data, "preset", "veryfast", 0);
    av_opt_set(_video->priv_data, "crf", "18", 0);
    // Unmarked pictures are taken for BT.601 or BT.709 by their size, depending on the player.
    _video->colorspace = AVCOL_SPC_BT709;
    _video->color_primaries = AVCOL_PRI_BT709;
    _video->color_trc = AVCOL_TRC_BT709;
    // The limited range must agree with `videoLevels` in addVideo(), or players would show wrong
    // blacks and whites.
    _video->color_range = AVCOL_RANGE_MPEG;
    // A chroma sample is the mean of a 2 x 2 square (assets/shader/yuv420.comp).
    _video->chroma_sample_location = AVCHROMA_LOC_CENTER;
    return true;
}

bool VideoEncoder::addFfv1(const AVCodec*& codec)
{
    codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (codec == nullptr) {
        return fail("this FFmpeg has no FFV1 encoder");
    }
    _video = avcodec_alloc_context3(codec);
    if (_video == nullptr) {
        return fail("cannot set up the video stream", AVERROR(ENOMEM));
    }
    // RGB keeps every rendered colour; it has no need of even sides.
    _video->width = _settings.width;
    _video->height = _settings.height;
    // Four bytes a pixel with the last one unused, so the alpha of the RGBA input is not stored.
    _video->pix_fmt = AV_PIX_FMT_BGR0;
    // Every picture stands alone, so parts of a capture join at any frame.
    _video->gop_size = 1;
    // Adds a checksum to each slice, by which a decoder can notice damaged data.
    av_opt_set(_video->priv_data, "slicecrc", "1", 0);
    return true;
}

// Opens the encoder for the container's codec and prepares the one frame and the scaler that every
// picture goes through. The calls build on each other: the flags must be set before the encoder is
// opened, and the stream's parameters can be copied only after it.
bool VideoEncoder::addVideo()
{
    const AVCodec* codec = nullptr;
    const bool ffv1 = lossless(_format->oformat);
    if (!(ffv1 ? addFfv1(codec) : addH264(codec))) {
        return false;
    }
    _videoStream = avformat_new_stream(_format, nullptr);
    if (_videoStream == nullptr) {
        return fail("cannot set up the video stream", AVERROR(ENOMEM));
    }
    // One tick is one picture, so encodePicture() can use a plain count as the time: picture 90 at
    // 30 fps lies at 3 s.
    _video->time_base = AVRational{1, _settings.fps};
    _video->framerate = AVRational{_settings.fps, 1};
    // Some containers keep the codec's headers once for the whole file instead of repeating them
    // with the key frames.
    if (_format->oformat->flags & AVFMT_GLOBALHEADER) {
        _video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int result = avcodec_open2(_video, codec, nullptr);
    if (result < 0) {
        return fail(ffv1 ? "cannot start the FFV1 encoder" : "cannot start the H.264 encoder", result);
    }
    // Copied after opening, because the encoder produces its header data then.
    result = avcodec_parameters_from_context(_videoStream->codecpar, _video);
    if (result < 0) {
        return fail("cannot set up the video stream", result);
    }
    _videoStream->time_base = _video->time_base;
    _videoStream->avg_frame_rate = _video->framerate;

    _picture = av_frame_alloc();
    if (_picture == nullptr) {
        return fail("cannot set up the video stream", AVERROR(ENOMEM));
    }
    _picture->format = _video->pix_fmt;
    _picture->width = _video->width;
    _picture->height = _video->height;
    // Needs the format and size set above; the 0 lets FFmpeg choose the alignment, so rows may be
    // longer than their pixels.
    result = av_frame_get_buffer(_picture, 0);
    if (result < 0) {
        return fail("cannot set up the video stream", result);
    }
    // The sizes differ only when a side was adjusted for 4:2:0: a picture 721 high is scaled to
    // 720, not cropped.
    _scaler = sws_getContext(_settings.width, _settings.height, AV_PIX_FMT_RGBA, _video->width, _video->height,
                             _video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (_scaler == nullptr) {
        return fail("cannot convert the pictures for the encoder");
    }
    if (takesYuv420()) {
        // The same colours as the GPU's conversion, which the video is marked with.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        constexpr int fullRange = 1;
        constexpr int videoLevels = 0;
        // The last three values leave the picture as it is: brightness 0, contrast and saturation
        // 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(_scaler, bt709, fullRange, bt709, videoLevels, 0, 1 << 16, 1 << 16);
    }
    return true;
}

// Sets up the sound stream in the same order as addVideo(): context, flags, open, parameters, then
// the frame that is reused for all sound.
bool VideoEncoder::addAudio()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) {
        return fail("this FFmpeg has no AAC encoder");
    }
    _audioStream = avformat_new_stream(_format, nullptr);
    _audio = avcodec_alloc_context3(codec);
    if (_audioStream == nullptr || _audio == nullptr) {
        return fail("cannot set up the sound stream", AVERROR(ENOMEM));
    }
    // Floats in one plane per channel, which is why writeSound() keeps left and right in separate
    // queues.
    _audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    _audio->sample_rate = _settings.sampleRate;
    _audio->bit_rate = 192000;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&_audio->ch_layout, &stereo);
    // One tick is one sample, so `_samples` serves directly as a frame's time.
    _audio->time_base = AVRational{1, _settings.sampleRate};
    if (_format->oformat->flags & AVFMT_GLOBALHEADER) {
        _audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int result = avcodec_open2(_audio, codec, nullptr);
    if (result < 0) {
        return fail("cannot start the AAC encoder", result);
    }
    result = avcodec_parameters_from_context(_audioStream->codecpar, _audio);
    if (result < 0) {
        return fail("cannot set up the sound stream", result);
    }
    _audioStream->time_base = _audio->time_base;

    _sound = av_frame_alloc();
    if (_sound == nullptr) {
        return fail("cannot set up the sound stream", AVERROR(ENOMEM));
    }
    _sound->format = _audio->sample_fmt;
    _sound->sample_rate = _audio->sample_rate;
    // Known only once the encoder is open. The buffer is allocated for this many samples, and
    // encodeSoundFrame() must not be given more.
    _sound->nb_samples = _audio->frame_size;
    av_channel_layout_copy(&_sound->ch_layout, &_audio->ch_layout);
    result = av_frame_get_buffer(_sound, 0);
    return result >= 0 || fail("cannot set up the sound stream", result);
}

bool VideoEncoder::writePicture(std::span<const std::uint8_t> rgba)
{
    return convertPicture(rgba) && encodePicture();
}

// Converts into `_picture` without encoding, so that the two steps can be called and timed apart.
// Without a video stream there is nothing to convert, and that is a success.
bool VideoEncoder::convertPicture(std::span<const std::uint8_t> rgba)
{
    if (_video == nullptr) {
        return true;
    }
    const auto rowBytes = static_cast<std::size_t>(_settings.width) * 4;
    // Only too little data is refused; bytes beyond the last row are ignored.
    if (rgba.size() < rowBytes * static_cast<std::size_t>(_settings.height)) {
        return fail("a picture is smaller than the video");
    }
    // The encoder may still hold a reference to the previous picture's buffer. In that case the
    // frame gets a new one, rather than changing a picture that is yet to be encoded.
    int result = av_frame_make_writable(_picture);
    if (result < 0) {
        return fail("cannot encode a picture", result);
    }
    // GL's rows come bottom first: start at the last row and step backwards.
    const std::uint8_t* top = rgba.data() + rowBytes * static_cast<std::size_t>(_settings.height - 1);
    // For 320 × 180 a row is 1280 bytes: reading starts at byte 179 * 1280 = 229120 and goes back
    // 1280 a row.
    const int stride = -static_cast<int>(rowBytes);
    sws_scale(_scaler, &top, &stride, 0, _settings.height, _picture->data, _picture->linesize);
    return true;
}

// Tells whether copyPicture() may be used: true for an H.264 video, false for FFV1 or without
// pictures.
bool VideoEncoder::takesYuv420() const
{
    return _video != nullptr && _video->pix_fmt == AV_PIX_FMT_YUV420P;
}

// The counterpart of convertPicture() for pictures already in 4:2:0: the planes are copied as they
// are, without scaling or flipping, so their rows must come top first. encodePicture() follows it
// in the same way.
bool VideoEncoder::copyPicture(std::span<const std::uint8_t> planes, const Yuv420Layout& layout)
{
    QM_CHECK(takesYuv420(), "VideoEncoder: copyPicture needs a video of 4:2:0 pictures");
    // Compared with the encoder's size, not the one asked for, which can have odd sides.
    QM_CHECK(layout.width == _video->width && layout.height == _video->height,
             "VideoEncoder: copyPicture needs pictures of the video's size");
    if (planes.size() < layout.bytes) {
        return fail("a picture is smaller than the video");
    }
    const int result = av_frame_make_writable(_picture);
    if (result < 0) {
        return fail("cannot encode a picture", result);
    }
    // Row by row, because the rows on both sides may be padded, each to a different length.
    const auto copyPlane = [&](int plane, std::size_t at, std::size_t stride, int columns, int rows) {
        for (int row = 0; row < rows; ++row) {
            std::memcpy(_picture->data[plane] + static_cast<std::ptrdiff_t>(row) * _picture->linesize[plane],
                        planes.data() + at + static_cast<std::size_t>(row) * stride, static_cast<std::size_t>(columns));
        }
    };
    copyPlane(0, 0, layout.lumaStride, layout.width, layout.height);
    // Chroma has half the columns and rows: 640 × 360 samples for a picture of 1280 × 720.
    copyPlane(1, layout.uAt, layout.chromaStride, layout.width / 2, layout.height / 2);
    copyPlane(2, layout.vAt, layout.chromaStride, layout.width / 2, layout.height / 2);
    return true;
}

bool VideoEncoder::encodePicture()
{
    // Pictures are counted even when only sound is written.
    if (_video == nullptr) {
        ++_pictures;
        return true;
    }
    // Numbers run from 0 without gaps. The frame sent is whatever the last convertPicture() or
    // copyPicture() left in `_picture`.
    _picture->pts = _pictures++;
    return send(_video, _videoStream, _picture);
}

bool VideoEncoder::writeSound(std::span<const float> stereo)
{
    if (_audio == nullptr) {
        return true;
    }
    // Splits the interleaved samples into the two queues, which stay equally long; an unpaired
    // last value is left out.
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        _pendingLeft.push_back(stereo[i]);
        _pendingRight.push_back(stereo[i + 1]);
    }
    const auto frameSize = static_cast<std::size_t>(_audio->frame_size);
    // With frames of 1024 samples, 2500 waiting ones make two frames, and 452 stay for the next
    // call or for finish().
    while (_pendingLeft.size() >= frameSize) {
        if (!encodeSoundFrame(_audio->frame_size)) {
            return false;
        }
    }
    return true;
}

// Takes the oldest `samples` from both queues, which must hold at least that many.
bool VideoEncoder::encodeSoundFrame(int samples)
{
    const int result = av_frame_make_writable(_sound);
    if (result < 0) {
        return fail("cannot encode sound", result);
    }
    const auto count = static_cast<std::size_t>(samples);
    std::copy_n(_pendingLeft.begin(), count, reinterpret_cast<float*>(_sound->data[0]));
    std::copy_n(_pendingRight.begin(), count, reinterpret_cast<float*>(_sound->data[1]));
    _pendingLeft.erase(_pendingLeft.begin(), _pendingLeft.begin() + static_cast<std::ptrdiff_t>(count));
    _pendingRight.erase(_pendingRight.begin(), _pendingRight.begin() + static_cast<std::ptrdiff_t>(count));
    // Smaller than the encoder's frame size only for the last frame, which finish() sends.
    _sound->nb_samples = samples;
    _sound->pts = _samples;
    _samples += samples;
    return send(_audio, _audioStream, _sound);
}

// Passes one frame to an encoder and writes every packet that is ready; a null `frame` tells the
// encoder that no more will come and brings out what it held back. Both streams share `_packet`
// and the muxer.
bool VideoEncoder::send(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) {
        return fail("cannot encode " + _settings.path, result);
    }
    // One frame may give no packet, as encoders look ahead, or several.
    while ((result = avcodec_receive_packet(codec, _packet)) >= 0) {
        // From the encoder's ticks to the stream's: with 1/30 and 1/15360, time 1 becomes 512.
        av_packet_rescale_ts(_packet, codec->time_base, stream->time_base);
        _packet->stream_index = stream->index;
        // Orders the packets of both streams by time and takes over the packet's data, leaving
        // `_packet` blank for the next round.
        result = av_interleaved_write_frame(_format, _packet);
        if (result < 0) {
            return fail("cannot write " + _settings.path, result);
        }
    }
    // The two normal ends of the loop: the encoder wants another frame, or it has been flushed
    // completely.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        return fail("cannot encode " + _settings.path, result);
    }
    return true;
}

// Each step needs the one before: the remaining sound, the encoders' last packets, the trailer,
// closing, then the rename. A failure at any of them leaves `_finished` false, so the destructor
// deletes the incomplete file and the target keeps its old content.
bool VideoEncoder::finish()
{
    // writeSound() leaves less than one whole frame, so the rest fits into a single short one.
    if (!_pendingLeft.empty() && !encodeSoundFrame(static_cast<int>(_pendingLeft.size()))) {
        return false;
    }
    if ((_video != nullptr && !send(_video, _videoStream, nullptr))
        || (_audio != nullptr && !send(_audio, _audioStream, nullptr))) {
        return false;
    }
    int result = av_write_trailer(_format);
    if (result < 0) {
        return fail("cannot complete " + _settings.path, result);
    }
    // Also sets the pointer to null, so the destructor does not close the output a second time.
    result = avio_closep(&_format->pb);
    if (result < 0) {
        return fail("cannot complete " + _settings.path, result);
    }
    // Errors while writing can surface only when the file is closed (a full disk).
    if (::rename(_aside.c_str(), _settings.path.c_str()) != 0) {
        return fail("cannot replace " + _settings.path + ": " + std::strerror(errno));
    }
    // Set before dropAside(), which then only releases the lock and deletes nothing.
    _finished = true;
    dropAside();
    return true;
}
