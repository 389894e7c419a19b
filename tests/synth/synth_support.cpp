/*
 * Gives the tests their recordings, reads them back and has outside decoders judge the contents.
 * Static initialisation makes one temporary folder and points APPDATA into it; every recording
 * goes into a folder below that one. read_back copies the delivered frames out of the reader's
 * buffer, so they outlive the reader. Their payloads then go to decode_jpeg or decode_adpcm, or
 * through with_start_of_sequence to decode_mpeg4. A recording or decoder that cannot be opened is
 * reported as a test failure, and the function still returns what it has.
 */
#include "synth_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "zefreader.h"

namespace synth_test {
namespace {

// remove() takes both files and empty folders. A nonzero result ends the nftw walk, so the first
// entry that cannot be removed leaves the rest in place.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// This process's folder; the library's shared-data folder (APPDATA) lies in
// it, so no test writes settings or logs anywhere else.
struct Root {
    std::string path;
    // A forked child inherits this object; the destructor compares process ids so that a child
    // that exits normally does not delete its parent's folder.
    pid_t owner = ::getpid();
    Root() {
        const char* base = std::getenv("ZEF_TEST_TMP");
        // A variable that is set but empty counts as unset.
        std::string root = base && *base ? base : std::filesystem::temp_directory_path().string();
        ::mkdir(root.c_str(), 0777);
        std::string tmpl = root + "/synthtest.XXXXXX";
        // mkdtemp writes the unique name over the six X in place, so tmpl holds the real path
        // afterwards.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder in " + root);
        path = tmpl;
        const std::string appdata = path + "/appdata";
        ::mkdir(appdata.c_str(), 0777);
        ::setenv("APPDATA", appdata.c_str(), 1);
    }
    ~Root() {
        // FTW_DEPTH visits the contents before their folder, which remove() needs because it
        // refuses a folder that is not empty. FTW_PHYS does not follow symbolic links, so their
        // targets stay untouched.
        if (::getpid() == owner && !std::getenv("ZEF_KEEP_TEST_FILES"))
            ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

Root& root() {
    static Root r;
    return r;
}
// Makes the folder during static initialisation, so APPDATA is set even for a test that never
// calls make_folder.
const bool g_root_made = (root(), true);

// 4,194,304 bytes; read_back loads one frame after another into a single buffer of this size.
constexpr int BUFFER_SIZE = 4 << 20;

// pub must stay the first member: libjpeg only knows a jpeg_error_mgr pointer, and jpeg_error_exit
// casts it back to reach jump.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
void jpeg_error_exit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
// Drops only the text. libjpeg still counts warnings in num_warnings, which decode_jpeg reads.
void jpeg_quiet(j_common_ptr) {}

}  // namespace

// A second call with the same name in one process empties the folder first. mkdir makes one level
// only, so a nested name needs its parent to exist.
std::string make_folder(const std::string& name) {
    const std::string path = root().path + "/" + name;
    ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(path.c_str(), 0777);
    return path;
}

zefsynth::Report make_recording(const std::string& name, zefsynth::Options options) {
    // options is a by-value copy, so the caller's base is ignored and left as it was.
    options.base = make_folder(name) + "/rec_000";
    zefsynth::Report report;
    EXPECT_TRUE(zefsynth::write_recording(options, report)) << report.error;
    return report;
}

zefsynth::Options rich_options() {
    zefsynth::Options o;
    o.cameras = 5;  // the four kinds of JPEG camera, then MPEG-4
    o.mpeg4 = true;
    o.audio = true;
    o.seconds = 4;
    o.fps = 8;
    o.partition_bytes = 256 << 10;
    o.seed = 7;
    return o;
}

// If the recording cannot be opened, *n_files and *files stay untouched and the result is empty.
// Otherwise the names are appended to *files, after anything already in it.
std::vector<Loaded> read_back(const std::string& first_file, int* n_files, std::vector<std::string>* files) {
    std::vector<Loaded> frames;
    Bytes buffer(BUFFER_SIZE);
    FrameInfo info{};
    zefReader_initFrameInfo(&info, BUFFER_SIZE, buffer.data());
    if (zefReader_loadZefFile(nullptr, first_file.c_str(), -1, &info, 0) != 1) {
        ADD_FAILURE() << "cannot open " << first_file;
        zefReader_closeZefFile(&info);
        return frames;
    }
    char** names = nullptr;
    const int n = zefReader_getFilelist(&info, &names);
    if (n_files) *n_files = n;
    if (files)
        for (int i = 0; i < n; ++i) files->push_back(names[i]);
    DisplaySettings settings;
    zefReader_setDisplaySettingsDefaults(&settings);
    for (;;) {
        int changed = 0;
        // A positive result is the payload length, zero is a record that failed to load and a
        // negative one ends the loop. After a zero the loop goes on, so one bad record fails the
        // test without hiding the frames behind it.
        const int r = zefReader_loadFrame(&info, &settings, &changed);
        if (r < 0) break;
        if (r == 0) {
            ADD_FAILURE() << "a record was skipped at position " << info.position;
            continue;
        }
        Loaded f;
        f.kind = zefReader_frameIsAudio(&info) ? Kind::audio : zefReader_frameIsVideo(&info) ? Kind::video : Kind::other;
        f.stream_id = info.stream_id;
        f.vid_format = zefReader_getFrameSubType(&info);
        // Widened before multiplying, because the milliseconds do not fit 32 bits: 1700000000 s
        // and 250 ms give 1700000000250.
        f.time_ms = static_cast<int64_t>(info.image_time) * 1000 + info.image_ms;
        f.payload.assign(info.data, info.data + r);
        f.text = info.text ? info.text : "";
        f.file_changed = changed != 0;
        char name[512];
        zefReader_getFilename(&info, name, sizeof name);
        f.file = name;
        // Kept as an offset because record is a copy, in which a pointer into info.buffer would
        // mean nothing. record.size() is payload_at plus r.
        f.payload_at = static_cast<int>(info.data - info.buffer);
        f.record.assign(info.buffer, info.data + r);
        frames.push_back(std::move(f));
    }
    zefReader_closeZefFile(&info);
    return frames;
}

bool decode_jpeg(const Bytes& jpeg, int& width, int& height, int& luma_v_sampling, Bytes* luma) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_error_exit;
    err.pub.output_message = jpeg_quiet;
    // Must run before the first libjpeg call that can fail. A fatal error comes back here with the
    // value 1, and the picture counts as not decoded.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    luma_v_sampling = cinfo.comp_info[0].v_samp_factor;
    // Has to come after jpeg_read_header, which sets the default, and before
    // jpeg_start_decompress, which uses it. Grey output is one byte per pixel, so a row is exactly
    // width bytes.
    cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    Bytes pixels(static_cast<size_t>(width) * height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out anew each
        // time.
        JSAMPROW row = &pixels[static_cast<size_t>(cinfo.output_scanline) * width];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // libjpeg treats damaged data as a warning and decodes on. Such a picture returns false here
    // although the sizes and luma are filled in. The count is taken after jpeg_finish_decompress,
    // which can still add warnings.
    const bool clean = err.pub.num_warnings == 0;
    jpeg_destroy_decompress(&cinfo);
    if (luma) *luma = std::move(pixels);
    return clean;
}

Bytes with_start_of_sequence(const Loaded& frame) {
    Bytes record(frame.record);
    // The insertion happens in place and needs spare room behind the payload. Pointers into record
    // are taken only after this resize, which may move the bytes.
    record.resize(record.size() + ZEF_START_OF_SEQUENCE_ROOM);
    PicHeader* pic = reinterpret_cast<PicHeader*>(record.data());
    zefReader_add_start_of_sequence(pic);
    const uint8_t* payload = record.data() + frame.payload_at;
    // pic->size is read after the insertion, so the result includes the added bytes.
    return Bytes(payload, payload + pic->size);
}

Mpeg4Result decode_mpeg4(const std::vector<Bytes>& packets) {
    Mpeg4Result result;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(dec, codec, nullptr) < 0) {
        ADD_FAILURE() << "cannot open the mpeg4 decoder";
        // Without a decoder every packet counts as refused, so a caller that checks only errors
        // also notices.
        result.errors = static_cast<int>(packets.size());
    } else {
        auto receive = [&] {
            // Ends both when the decoder wants more input and when it is fully drained.
            while (avcodec_receive_frame(dec, frame) == 0) {
                result.sizes.emplace_back(frame->width, frame->height);
                // The decoder can conceal damage and still deliver a picture; it is listed in
                // sizes and counted as an error too.
                if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) ++result.errors;
                av_frame_unref(frame);
            }
        };
        for (const Bytes& b : packets) {
            Bytes padded(b);
            // libavcodec may read past the end of its input, so zeroed padding follows the data;
            // pkt->size leaves it out.
            padded.resize(b.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = padded.data();
            pkt->size = static_cast<int>(b.size());
            if (avcodec_send_packet(dec, pkt) < 0) ++result.errors;
            receive();
        }
        // A null packet starts draining. Pictures the decoder held back come out now, and without
        // it the last ones could be missing from sizes.
        avcodec_send_packet(dec, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    return result;
}

std::vector<std::vector<int16_t>> decode_adpcm(const std::vector<Bytes>& blocks, int sample_rate, int block_align) {
    std::vector<std::vector<int16_t>> out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    // Raw blocks carry no stream header, so the rate, block size and channel count must be set
    // before avcodec_open2.
    dec->sample_rate = sample_rate;
    dec->block_align = block_align;
    dec->bits_per_coded_sample = 4;  // the decoder refuses a block without it
    av_channel_layout_default(&dec->ch_layout, 1);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(dec, codec, nullptr) < 0) {
        ADD_FAILURE() << "cannot open the adpcm_ima_wav decoder";
    } else {
        for (const Bytes& b : blocks) {
            Bytes padded(b);
            padded.resize(b.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = padded.data();
            pkt->size = static_cast<int>(b.size());
            std::vector<int16_t> samples;
            if (avcodec_send_packet(dec, pkt) == 0) {
                while (avcodec_receive_frame(dec, frame) == 0) {
                    // Planar or packed, one channel: the samples are in data[0].
                    const int16_t* s = reinterpret_cast<const int16_t*>(frame->data[0]);
                    samples.insert(samples.end(), s, s + frame->nb_samples);
                    av_frame_unref(frame);
                }
            }
            // Runs for a refused block too, so out[i] belongs to blocks[i].
            out.push_back(std::move(samples));
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    return out;
}

// A file that cannot be opened gives the same empty result as an empty file.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace synth_test
