#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct Yuv420Layout;
struct AVFormatContext;
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Writes a video file through FFmpeg's libraries, in the container the file name's
// extension asks for (.mp4, .mkv, .mov, or .mka and .m4a for sound alone): AAC stereo
// sound, and H.264 pictures (BT.709, video levels, and marked so, as players otherwise
// guess), except in .mkv, which gets lossless FFV1 pictures in their RGB colours, so that two
// captures can be compared picture by picture.
//
// What was at the path is never lost to a capture that does not complete: the video is
// written beside it (path + ".capturing") and renamed over it only once it is complete.
// That file is also the lock: a second capture into the same path while one is writing it
// is refused, instead of two writers interleaving in one file.
class VideoEncoder {
public:
    struct Settings {
        std::string path;
        // The size of the pictures handed in; the video's is the same, rounded down to even
        // unless the container keeps odd sides (see keepsOddSides).
        int width = 0;
        int height = 0;
        int fps = 30;
        int sampleRate = 44100;
        // Either may be left out (the parts of a shared capture are pictures alone).
        bool pictures = true;
        bool sound = true;
    };

    // Opens the file for writing; null, with the reason in `whyNot`, when it cannot be.
    static std::unique_ptr<VideoEncoder> open(const Settings& settings, std::string& whyNot);

    // Deletes the file written beside the path when it was not finished: a file that cannot
    // play is no result, and whatever was at the path stays as it was.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One picture of width × height RGBA pixels, bottom row first (as GL reads them): converted
    // to the video's pixel format, then encoded. The two steps may also be called one by one.
    bool writePicture(std::span<const std::uint8_t> rgba);
    bool convertPicture(std::span<const std::uint8_t> rgba);
    // Whether the video takes 4:2:0 pictures (H.264), which copyPicture can hand in as they are.
    bool takesYuv420() const;
    // One picture already in the video's 4:2:0 planes, laid out as `layout` says (the video's
    // size); it takes the place of convertPicture.
    bool copyPicture(std::span<const std::uint8_t> planes, const Yuv420Layout& layout);
    // Encodes the picture convertPicture or copyPicture made.
    bool encodePicture();
    // Sound samples, interleaved stereo, following those written before.
    bool writeSound(std::span<const float> stereo);
    // Flushes everything, completes the file and puts it in place at the path.
    bool finish();

    // Whether the pictures of a file at `path` keep odd sides as they are (lossless .mkv);
    // H.264 pictures have even sides.
    static bool keepsOddSides(const std::string& path);

    // What went wrong, after a call returned false.
    const std::string& error() const { return _error; }
    // Pictures written so far.
    std::int64_t pictures() const { return _pictures; }

private:
    explicit VideoEncoder(Settings settings);

    bool openFile();
    bool holdsStreams();
    // The containers the streams asked for can be written in, for messages.
    std::string containers() const;
    bool lockAside();
    void dropAside();
    bool addVideo();
    bool addH264(const AVCodec*& codec);
    bool addFfv1(const AVCodec*& codec);
    bool addAudio();
    bool encodeSoundFrame(int samples);
    bool send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    // Keeps what went wrong for error(); `code` is an FFmpeg error code to explain.
    bool fail(const std::string& what);
    bool fail(const std::string& what, int code);

    Settings _settings;
    std::string _error;
    AVFormatContext* _format = nullptr;
    AVCodecContext* _video = nullptr;
    AVCodecContext* _audio = nullptr;
    AVStream* _videoStream = nullptr;
    AVStream* _audioStream = nullptr;
    AVFrame* _picture = nullptr;
    AVFrame* _sound = nullptr;
    AVPacket* _packet = nullptr;
    SwsContext* _scaler = nullptr;
    // Sound waiting for a whole encoder frame, per channel.
    std::vector<float> _pendingLeft;
    std::vector<float> _pendingRight;
    std::int64_t _pictures = 0;
    std::int64_t _samples = 0;
    std::string _aside;
    int _lock = -1;
    bool _finished = false;
};
