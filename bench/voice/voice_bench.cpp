// 60 s of speech (espeak-ng's, looped; a synthetic vowel sequence when espeak-ng is missing) at
// each mode, quality 4, constant bit rate:
//   encode: ours = MicrophoneManager fed 320-sample chunks as the microphone device feeds it (FIFO,
//           codec, numbering, the kept-frame list, the clip byte string); peer = the same frames
//           through bare libspeex calls (float to 16 bits, speex_encode_int, speex_bits_write);
//   decode: ours = MicrophoneManager.Decode of that clip (packet checks, decoding, the player's
//           clip); peer = bare speex_bits_read_from + speex_decode_int of the same frames, to float
//           in a new buffer of the clip's length.
// Rounds interleave ours and the peer's (alternating which goes first); each prints the median
// round, the ratio and the goal (within 1.1x of bare libspeex).
#include <speex/speex.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "client/voice/MicrophoneManager.h"
#include "client/voice/VoiceEvents.h"
#include "engine/core/Time.h"
#include "engine/media/AudioClip.h"

namespace {

constexpr double kSeconds = 60;
constexpr int kRounds = 9;

std::vector<float> Speech(int rate) {
  std::vector<float> voice;
  int voiceRate = 0;
  const std::string wav = "/tmp/bench-voice-" + std::to_string(::getpid()) + ".wav";
  const std::string command = "espeak-ng -w '" + wav +
                              "' 'The dealer shuffles and deals two cards to every seat. Raise the pot to five "
                              "hundred, then fold on the river when the flush comes.' >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(wav, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (auto clip = engine::AudioClip::DecodeWav(bytes.str())) {
      voice.assign(clip->data().begin(), clip->data().end());  // espeak-ng writes one channel
      voiceRate = clip->frequency();
    }
    std::remove(wav.c_str());
  }
  if (voice.empty()) {  // vowels: a 120 Hz pulse train through shifting resonances
    std::printf("espeak-ng missing: synthetic speech\n");
    voiceRate = 16000;
    voice.resize(16000 * 4);
    for (std::size_t i = 0; i < voice.size(); ++i) {
      double t = double(i) / voiceRate;
      double f = 500 + 400 * std::sin(2 * M_PI * 0.7 * t);
      voice[i] = float(0.3 * std::sin(2 * M_PI * f * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 120 * t)) *
                       (std::fmod(t, 1.0) < 0.8 ? 1 : 0.05));
    }
  }
  const std::size_t n = std::size_t(kSeconds * rate);
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {  // looped and resampled linearly
    double at = std::fmod(double(i) * voiceRate / rate, double(voice.size() - 1));
    std::size_t k = std::size_t(at);
    out[i] = float(voice[k] + (voice[k + 1] - voice[k]) * (at - double(k)));
  }
  return out;
}

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Bare {
  void* encoder;
  void* decoder;
  SpeexBits bits;
  int frame;
  explicit Bare(int rate) {
    const SpeexMode* mode = rate == 8000 ? &speex_nb_mode : rate == 16000 ? &speex_wb_mode : &speex_uwb_mode;
    encoder = speex_encoder_init(mode);
    decoder = speex_decoder_init(mode);
    spx_int32_t q = 4, off = 0;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &q);
    speex_encoder_ctl(encoder, SPEEX_SET_VBR, &off);
    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &off);
    speex_bits_init(&bits);
    frame = rate / 50;
  }
  ~Bare() {
    speex_encoder_destroy(encoder);
    speex_decoder_destroy(decoder);
    speex_bits_destroy(&bits);
  }
  // Every frame's bytes, one after another, with their sizes.
  void Encode(const std::vector<float>& in, std::vector<char>& out, std::vector<int>& sizes) {
    out.clear();
    sizes.clear();
    std::vector<spx_int16_t> pcm(static_cast<std::size_t>(frame));
    char buf[1280];
    for (std::size_t at = 0; at + std::size_t(frame) <= in.size(); at += std::size_t(frame)) {
      for (int i = 0; i < frame; ++i) pcm[std::size_t(i)] = spx_int16_t(std::clamp(in[at + std::size_t(i)], -1.0f, 1.0f) * 32767.0f);
      speex_bits_reset(&bits);
      speex_encode_int(encoder, pcm.data(), &bits);
      int n = speex_bits_write(&bits, buf, sizeof buf);
      out.insert(out.end(), buf, buf + n);
      sizes.push_back(n);
    }
  }
  // Into a new buffer per clip, as Decode makes a new clip per call (the scripts may still hold
  // the one before); the buffer before is let go.
  void Decode(const std::vector<char>& in, const std::vector<int>& sizes, std::vector<float>& clip) {
    std::vector<float> out(sizes.size() * std::size_t(frame));
    std::vector<spx_int16_t> pcm(static_cast<std::size_t>(frame));
    std::size_t at = 0;
    float* o = out.data();
    for (int n : sizes) {
      speex_bits_read_from(&bits, const_cast<char*>(in.data() + at), n);
      speex_decode_int(decoder, &bits, pcm.data());
      for (int i = 0; i < frame; ++i) *o++ = float(pcm[std::size_t(i)]) / 32767.0f;
      at += std::size_t(n);
    }
    clip = std::move(out);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  engine::Time::UseManualClock();
  std::vector<std::uint8_t> clip;
  VoIP::VoiceEvents::notifyJson = [](const std::string&) {};
  VoIP::VoiceEvents::notifyVoiceData = [&](const std::string&, std::shared_ptr<VoiceData> d) { clip = std::move(d->byteData); };
  MicrophoneManager* m = MicrophoneManager::Instance();
  bool within = true;
  std::printf("%-22s %12s %12s %7s  goal\n", "60 s of speech", "ours ms", "libspeex ms", "ratio");
  for (int rate : {8000, 16000, 32000}) {
    const std::vector<float> speech = Speech(rate);
    Bare bare(rate);
    std::vector<char> bareBytes;
    std::vector<int> sizes;
    std::vector<float> bareOut;
    std::vector<double> oursEnc, bareEnc, oursDec, bareDec;
    for (int round = 0; round < kRounds; ++round) {
      auto ours = [&] {
        oursEnc.push_back(Seconds([&] {
          m->RecordingStart();
          for (std::size_t at = 0; at + 320 <= speech.size(); at += 320)
            m->OnMicrophoneDataReady(std::span<const float>(speech.data() + at, 320), rate);
          m->RecordingEnd(int(kSeconds));
        }));
        oursDec.push_back(Seconds([&] { m->Decode(int(kSeconds), clip); }));
      };
      auto peer = [&] {
        bareEnc.push_back(Seconds([&] { bare.Encode(speech, bareBytes, sizes); }));
        bareDec.push_back(Seconds([&] { bare.Decode(bareBytes, sizes, bareOut); }));
      };
      if (round % 2) {
        ours();
        peer();
      } else {
        peer();
        ours();
      }
    }
    if (clip.size() != bareBytes.size() + 10 * sizes.size()) {
      std::printf("clip of %zu bytes, expected %zu\n", clip.size(), bareBytes.size() + 10 * sizes.size());
      return 1;
    }
    auto line = [&](const char* what, const std::vector<double>& o, const std::vector<double>& p) {
      const double ratio = Median(o) / Median(p);
      within = within && ratio <= 1.1;
      std::printf("%-5s %2d kHz %-9s %12.2f %12.2f %7.3f  <= 1.10 %s\n", what, rate / 1000, "", Median(o) * 1e3,
                  Median(p) * 1e3, ratio, ratio <= 1.1 ? "ok" : "MISSED");
    };
    line("enc", oursEnc, bareEnc);
    line("dec", oursDec, bareDec);
  }
  std::printf("%s\n", within ? "every ratio within its goal" : "a ratio missed its goal");
  return 0;
}
