// The skin "default" built into the runtime: every image the panel asks for is
// there with its description, decodes to the size the description implies,
// and shows what its frames should show; the text styles name every category.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/builtin_skin_files.h"
#include "tests/support/png_pixels.h"

namespace tf {
namespace {

using test::decode_png;
using test::PngPixels;
using test::Rgba;

// Key → values, as the skin reads a description: tokens cut at spaces and
// commas, a token beginning with ';' ends the line.
using Description = std::map<std::string, std::vector<std::string>>;

// Splits a line as the skin does: spaces, commas, tabs and carriage returns separate tokens, and a
// quoted run stays one token with its spaces, so the line font-family "DejaVu Sans", x gives three
// tokens. Empty tokens, even an empty quoted pair, are dropped, and an unclosed quote runs to the
// end of the line.
std::vector<std::string> tokens_of(const std::string& line) {
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  char quote = 0;
  const auto flush = [&] {
    if (!token.empty()) tokens.push_back(token);
    token.clear();
  };
  for (const char c : line) {
    if (quoted) {
      if (c == quote) {
        quoted = false;
        flush();
      } else {
        token += c;
      }
    } else if (c == '"' || c == '\'') {
      flush();
      quoted = true;
      quote = c;
    } else if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      flush();
    } else {
      // A semicolon ends the line only where a token would begin, so a;b stays one token with the
      // semicolon kept.
      if (token.empty() && c == ';') break;
      token += c;
    }
  }
  flush();
  return tokens;
}

std::string text_of(std::span<const unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each nonblank line is a key followed by its values; a key repeated later replaces the earlier
// values, and a key alone maps to an empty list.
Description parse_description(const std::string& text) {
  Description description;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> tokens = tokens_of(line);
    if (tokens.empty()) continue;
    description[tokens.front()] = std::vector<std::string>(tokens.begin() + 1, tokens.end());
  }
  return description;
}

// On a missing file the failure is recorded without stopping the test and an empty description
// comes back, so lookups in it report their own failures.
Description description_of(const std::string& image) {
  const auto bytes = builtin_skin_file("default/" + image + ".txt");
  if (!bytes) {
    ADD_FAILURE() << image << ".txt is not built in";
    return {};
  }
  return parse_description(text_of(*bytes));
}

// Every failure path records a non-fatal failure and returns a default-constructed image.
PngPixels image_of(const std::string& image) {
  const auto bytes = builtin_skin_file("default/" + image + ".png");
  if (!bytes) {
    ADD_FAILURE() << image << ".png is not built in";
    return {};
  }
  std::string error;
  std::optional<PngPixels> decoded = decode_png(*bytes, &error);
  if (!decoded) {
    ADD_FAILURE() << image << ".png does not decode: " << error;
    return {};
  }
  return *decoded;
}

// A missing key or too few values records a failure and yields 0, so the test carries on with that
// number.
int number(const Description& description, const std::string& key, size_t index) {
  const auto found = description.find(key);
  if (found == description.end() || found->second.size() <= index) {
    ADD_FAILURE() << "no value " << index << " for \"" << key << "\"";
    return 0;
  }
  return std::stoi(found->second[index]);
}

// Gives the first value, or an empty string when the key is absent or has no values.
std::string word(const Description& description, const std::string& key) {
  const auto found = description.find(key);
  return found == description.end() || found->second.empty() ? std::string() : found->second.front();
}

// The type number the skin gives a description's "type" word.
int type_number(const std::string& type) {
  // knob and animated share type 1; an unlisted word gives -1, which no expected type here equals.
  static const std::map<std::string, int> types = {
      {"slider", 0}, {"knob", 1}, {"animated", 1}, {"button", 2}, {"bargraph", 3}};
  const auto found = types.find(type);
  return found == types.end() ? -1 : found->second;
}

// Relative luminance from 0 to 1 of an sRGB colour with channels 0 to 255: each channel is made
// linear, below the 0.03928 knee by a straight division and above it by the 2.4 power curve, then
// the three are weighted mostly towards green. Black gives 0 and white 1.
double luminance(double r, double g, double b) {
  const auto linear = [](double channel) {
    channel /= 255.0;
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// Ignores alpha; mean_luminance weights by it itself.
double luminance(const Rgba& p) { return luminance(p.r, p.g, p.b); }

struct Region {
  int left, top, width, height;
};

// Mean luminance of a region, weighted by opacity.
double mean_luminance(const PngPixels& image, Region region) {
  double sum = 0;
  for (int y = region.top; y < region.top + region.height; ++y)
    for (int x = region.left; x < region.left + region.width; ++x)
      sum += luminance(image.at(x, y)) * image.at(x, y).a / 255.0;
  // Divides by the whole area, so transparent pixels count as black and a mostly see-through
  // region reads dark.
  return sum / (region.width * region.height);
}

// Compares region b pixel by pixel against a, using a's width and height for both.
bool regions_equal(const PngPixels& image, Region a, Region b) {
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!(image.at(a.left + x, a.top + y) == image.at(b.left + x, b.top + y))) return false;
  return true;
}

// Mean offset of matched pixels from a frame's centre, x to the right and y downward; count 0
// means nothing matched and leaves both offsets at 0.
struct Offset {
  double dx = 0, dy = 0;
  int count = 0;
};

// Where the pixels that `match` lie in a square frame, relative to its centre.
Offset centroid(const PngPixels& image, int frame, int size, const std::function<bool(const Rgba&)>& match) {
  Offset offset;
  // Frames are stacked top to bottom, frame k starting at row k * size. Offsets are measured from
  // each pixel's centre: with size 32, column 0 gives -15.5 and column 31 gives 15.5, so a
  // symmetric set averages to 0.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (match(image.at(x, frame * size + y))) {
        offset.dx += x + 0.5 - size / 2.0;
        offset.dy += y + 0.5 - size / 2.0;
        ++offset.count;
      }
  if (offset.count > 0) {
    offset.dx /= offset.count;
    offset.dy /= offset.count;
  }
  return offset;
}

// The frame a bitmap widget shows at position p (0...100).
int frame_at(int p, int last) { return (p * last + 50) / 100; }

// The names the panel loads; each needs both a .png and a .txt under default/.
const char* const panel_images[] = {"background", "lines",  "knob_med",   "knob_sm",     "vslider_med",
                                    "hslider_med", "button", "button_sm",  "led",         "switch_rotary",
                                    "bar_graph1",  "arrow_left", "arrow_right", "drop_down"};

TEST(BuiltinSkin, EveryImageThePanelAsksForIsBuiltInWithItsDescription) {
  for (const std::string image : panel_images) {
    SCOPED_TRACE(image);
    const auto png = builtin_skin_file("default/" + image + ".png");
    const auto txt = builtin_skin_file("default/" + image + ".txt");
    // ASSERT ends the whole test at the first image lacking a file, not just this pass of the
    // loop.
    ASSERT_TRUE(png.has_value());
    ASSERT_TRUE(txt.has_value());
    EXPECT_FALSE(png->empty());
    EXPECT_FALSE(description_of(image).empty());
  }
  EXPECT_TRUE(builtin_skin_file("default/global.txt").has_value());
}

TEST(BuiltinSkin, NamesAreSortedAndEachLooksUpItsOwnBytes) {
  const std::vector<std::string> names = builtin_skin_file_names();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // No name appears twice: the set is as large as the list.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  size_t total = 0;
  for (const std::string& name : names) {
    const auto bytes = builtin_skin_file(name);
    ASSERT_TRUE(bytes.has_value()) << name;
    total += bytes->size();
    // Each name holds its own kind of content: images are PNG files, the
    // descriptions and styles plain text.
    const std::string content = text_of(*bytes);
    if (name.ends_with(".png")) {
      // The eight-byte PNG signature opens every image.
      EXPECT_EQ(content.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    } else {
      EXPECT_TRUE(name.ends_with(".txt")) << name;
      EXPECT_EQ(content.find('\0'), std::string::npos) << name;
      EXPECT_NE(content.find('\n'), std::string::npos) << name;
    }
  }
  // The whole set is compiled into the runtime as byte arrays: it stays small.
  EXPECT_LT(total, 300u * 1024u);

  // Lookup is by exact full name: no extension, no folder prefix, the empty name and the bare
  // folder all fail.
  for (const char* missing : {"default/no_such_image.png", "default/knob_med", "knob_med.png", "", "default/"})
    EXPECT_FALSE(builtin_skin_file(missing).has_value()) << missing;
}

// Images drawn frame by frame: the description's frame size divides the image
// into a whole number of frames, and the panel draws them (type not button).
struct FramedCase {
  const char* image;
  // The number type_number gives the description's type word.
  int type;
  // 0 means the description's mode is not checked.
  char mouse_response;  // first letter of the mode word
  // Inclusive bounds on the number of frames stacked in the image.
  int min_frames, max_frames;
};

// Buttons, the lamp, the arrows and the drop-down are two-frame animated images of type 1, not
// type 2; the bar graph, type 3, has no mode to check.
const FramedCase framed_cases[] = {
    {"knob_med", 1, 'v', 32, 256},    {"knob_sm", 1, 'v', 32, 256},     {"switch_rotary", 1, 'r', 36, 360},
    {"button", 1, 'c', 2, 2},         {"button_sm", 1, 'c', 2, 2},      {"led", 1, 'c', 2, 2},
    {"arrow_left", 1, 'c', 2, 2},     {"arrow_right", 1, 'c', 2, 2},    {"drop_down", 1, 'c', 2, 2},
    {"bar_graph1", 3, 0, 2, 2},
};

TEST(BuiltinSkin, FramedImagesHoldAWholeNumberOfFrames) {
  for (const FramedCase& c : framed_cases) {
    SCOPED_TRACE(c.image);
    const Description description = description_of(c.image);
    const PngPixels image = image_of(c.image);
    EXPECT_EQ(type_number(word(description, "type")), c.type);
    if (c.mouse_response) {
      const std::string mode = word(description, "mouse_response");
      ASSERT_FALSE(mode.empty());
      EXPECT_EQ(mode.front(), c.mouse_response);
    }
    const int frame_width = number(description, "frame_size", 0);
    const int frame_height = number(description, "frame_size", 1);
    ASSERT_GT(frame_height, 0);
    // Frames are stacked vertically, so the image is one frame wide and its height a whole
    // multiple of the frame height.
    EXPECT_EQ(image.width, frame_width);
    EXPECT_EQ(image.height % frame_height, 0);
    // last is the final frame's index, which frame_at(100, last) returns.
    const int last = image.height / frame_height - 1;
    EXPECT_GE(last + 1, c.min_frames);
    EXPECT_LE(last + 1, c.max_frames);
    // Position 0 and position 100 show different pictures.
    EXPECT_FALSE(regions_equal(image, {0, 0, frame_width, frame_height},
                               {0, frame_at(100, last) * frame_height, frame_width, frame_height}));
  }
}

TEST(BuiltinSkin, RoundControlsAreOpaqueInTheMiddleAndTransparentAtTheCorners) {
  for (const char* name : {"knob_med", "knob_sm", "switch_rotary", "led"}) {
    SCOPED_TRACE(name);
    const Description description = description_of(name);
    const PngPixels image = image_of(name);
    // The frame is square, its side taken from frame_size; every frame must have transparent
    // top-left and bottom-right corners and an opaque centre pixel.
    const int size = number(description, "frame_size", 0);
    ASSERT_EQ(number(description, "frame_size", 1), size);
    for (int frame = 0; frame < image.height / size; ++frame) {
      const int top = frame * size;
      EXPECT_EQ(image.at(0, top).a, 0) << "frame " << frame;
      EXPECT_EQ(image.at(size - 1, top + size - 1).a, 0) << "frame " << frame;
      EXPECT_EQ(image.at(size / 2, top + size / 2).a, 255) << "frame " << frame;
    }
  }
}

TEST(BuiltinSkin, KnobsTurnClockwiseFromLowerLeftToLowerRight) {
  // The pointer is the only near-white part of a knob.
  const auto pointer = [](const Rgba& p) { return p.a > 200 && p.r > 200 && p.g > 200 && p.b > 200; };
  for (const char* name : {"knob_med", "knob_sm"}) {
    SCOPED_TRACE(name);
    const PngPixels image = image_of(name);
    const int size = image.width;
    const int last = image.height / size - 1;
    // Frames for positions 0, 50 and 100; y grows downward, so dy > 0 is below centre.
    const Offset at_zero = centroid(image, frame_at(0, last), size, pointer);
    const Offset at_half = centroid(image, frame_at(50, last), size, pointer);
    const Offset at_full = centroid(image, frame_at(100, last), size, pointer);
    ASSERT_GT(at_zero.count, 0);
    ASSERT_GT(at_half.count, 0);
    ASSERT_GT(at_full.count, 0);
    // Position 0 sits lower left, 50 above centre by more than an eighth of the frame and within a
    // sixteenth of it from the vertical centre line, and 100 lower right.
    EXPECT_LT(at_zero.dx, 0);
    EXPECT_GT(at_zero.dy, 0);
    EXPECT_LT(at_half.dy, -size / 8.0);
    EXPECT_LT(std::abs(at_half.dx), size / 16.0);
    EXPECT_GT(at_full.dx, 0);
    EXPECT_GT(at_full.dy, 0);
    // Neighbouring frames differ: every frame is a step of its own.
    for (int frame = 0; frame < last; ++frame)
      EXPECT_FALSE(regions_equal(image, {0, frame * size, size, size}, {0, (frame + 1) * size, size, size}))
          << "frames " << frame << " and " << frame + 1;
  }
}

TEST(BuiltinSkin, RotarySwitchFramesCoverOneTurnFromTheRight) {
  // A list entry at angle a (clockwise from the positive x axis, y down)
  // shows frame a / 360 * frames: frame 0 points right, a quarter turn down.
  const auto accent = [](const Rgba& p) { return p.a > 200 && p.r > 200 && p.b < 120 && p.g > 100 && p.g < 210; };
  const PngPixels image = image_of("switch_rotary");
  const int size = image.width;
  const int frames = image.height / size;
  const Offset right = centroid(image, 0, size, accent);
  // Quarter and half of the frame count, rounded: with 36 frames, frames 9 and 18 should point
  // down and left.
  const Offset down = centroid(image, static_cast<int>(std::lround(frames / 4.0)), size, accent);
  const Offset left = centroid(image, static_cast<int>(std::lround(frames / 2.0)), size, accent);
  ASSERT_GT(right.count, 0);
  // Each accent must lie more than 4 pixels out along its axis and within 1.5 of it sideways.
  EXPECT_GT(right.dx, 4);
  EXPECT_LT(std::abs(right.dy), 1.5);
  EXPECT_GT(down.dy, 4);
  EXPECT_LT(std::abs(down.dx), 1.5);
  EXPECT_LT(left.dx, -4);
  EXPECT_LT(std::abs(left.dy), 1.5);
  // Leader lines start at 0.4 of the image width: the switch stays inside.
  const double inner = 0.4 * size;
  // Pixels more than one past the 0.4 radius must be mostly see-through, below alpha 160; with
  // size 48 that radius is 19.2.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) > inner + 1.0) {
        EXPECT_LT(image.at(x, y).a, 160) << x << "," << y;
      }
}

TEST(BuiltinSkin, LedAndButtonsLightWhenOn) {
  for (const char* name : {"led", "button", "button_sm"}) {
    SCOPED_TRACE(name);
    const Description description = description_of(name);
    const PngPixels image = image_of(name);
    const int w = number(description, "frame_size", 0);
    const int h = number(description, "frame_size", 1);
    // The middle third: the lamp or the glyph.
    const Region off{w / 3, h / 3, w / 3, h / 3};
    // The second frame, starting at row h, is the lit one; its middle must be more than one and a
    // half times as bright as the first frame's.
    const Region on{w / 3, h + h / 3, w / 3, h / 3};
    EXPECT_GT(mean_luminance(image, on), mean_luminance(image, off) * 1.5);
  }
}

struct SliderCase {
  const char* image;
  // true for a handle that travels along y.
  bool vertical;
};

TEST(BuiltinSkin, SliderHandlesLieOutsideTheTrackAndTravelInsideIt) {
  for (const SliderCase c : {SliderCase{"vslider_med", true}, SliderCase{"hslider_med", false}}) {
    SCOPED_TRACE(c.image);
    const Description description = description_of(c.image);
    const PngPixels image = image_of(c.image);
    EXPECT_EQ(type_number(word(description, "type")), 0);
    EXPECT_EQ(word(description, "orientation").front(), c.vertical ? 'v' : 'h');
    const int frame_width = number(description, "frame_size", 0);
    const int frame_height = number(description, "frame_size", 1);
    // handle_rect holds left, top, right and bottom, so width and height are differences: 10, 120,
    // 30, 140 gives a 20 by 20 handle.
    const Region handle{number(description, "handle_rect", 0), number(description, "handle_rect", 1),
                        number(description, "handle_rect", 2) - number(description, "handle_rect", 0),
                        number(description, "handle_rect", 3) - number(description, "handle_rect", 1)};
    const int start = number(description, "handle_range", 0);
    const int end = number(description, "handle_range", 1);
    ASSERT_GT(handle.width, 0);
    ASSERT_GT(handle.height, 0);
    // Frame 0 is the track; the handle's picture is in the image beside it.
    EXPECT_LE(handle.left + handle.width, image.width);
    EXPECT_LE(handle.top + handle.height, image.height);
    if (c.vertical) {
      EXPECT_EQ(image.width, frame_width);
      // For a vertical slider the handle picture lies below the track frame; the horizontal case
      // puts it to the right instead.
      EXPECT_GE(handle.top, frame_height);
      // Drawn at (handle left, end - c (end - start) / 100): inside the track.
      EXPECT_GE(handle.left, 0);
      EXPECT_LE(handle.left + handle.width, frame_width);
      EXPECT_GE(start, 0);
      // The handle's top moves between start and end, so end plus its height must stay inside the
      // track.
      EXPECT_LE(end + handle.height, frame_height);
    } else {
      EXPECT_EQ(image.height, frame_height);
      EXPECT_GE(handle.left, frame_width);
      // Drawn at (start + c (end - start) / 100, handle top).
      EXPECT_GE(handle.top, 0);
      EXPECT_LE(handle.top + handle.height, frame_height);
      EXPECT_GE(start, 0);
      EXPECT_LE(end + handle.width, frame_width);
    }
    // At least 21 pixels of travel.
    EXPECT_GT(end - start, 20);
    // The handle is solid; the track is mostly see-through around its groove.
    EXPECT_EQ(image.at(handle.left + handle.width / 2, handle.top + handle.height / 2).a, 255);
    EXPECT_EQ(image.at(0, 0).a, 0);
  }
}

TEST(BuiltinSkin, BarGraphLightsWholeSegmentsFromTheFirstFrame) {
  const Description description = description_of("bar_graph1");
  const PngPixels image = image_of("bar_graph1");
  const int width = number(description, "frame_size", 0);
  const int height = number(description, "frame_size", 1);
  // segment gives start, rows counted up from the frame's bottom, and pitch, the height of one
  // cell; cells run from 0 to segment_count, one more than the count.
  const int count = number(description, "segment_count", 0);
  const int start = number(description, "segment", 0);
  const int pitch = number(description, "segment", 1);
  ASSERT_EQ(image.height, 2 * height);
  // Full scale lights (count + 1) * pitch + start - 1 rows: no more than the frame.
  EXPECT_LE((count + 1) * pitch + start - 1, height);
  EXPECT_GE(start, 1);
  // The bottom e rows come from the first frame, the rest from the second:
  // the first frame is the lit one, in every cell.
  for (int cell = 0; cell <= count; ++cell) {
    // Cell c starts (c + 1) * pitch + start - 1 rows above the frame's bottom: with height 100,
    // start 2 and pitch 8, cell 0 starts at row 91 and cell 10 at row 11.
    const int top = height - (start - 1) - (cell + 1) * pitch;
    ASSERT_GE(top, 0);
    // Compares the same rows in the first frame and in the second, which begins at row height.
    EXPECT_GT(mean_luminance(image, {0, top, width, pitch}), 1.5 * mean_luminance(image, {0, height + top, width, pitch}))
        << "cell " << cell;
  }
}

TEST(BuiltinSkin, BackgroundIsOpaqueDarkSubtleAndTiles) {
  const Description description = description_of("background");
  // The tiled flag is read only by its first letter.
  EXPECT_EQ(word(description, "tiled").front(), 't');
  const PngPixels image = image_of("background");
  ASSERT_GT(image.width, 8);
  ASSERT_GT(image.height, 8);
  double sum = 0, squares = 0;
  for (const Rgba& p : image.pixels) {
    ASSERT_EQ(p.a, 255);
    const double level = (p.r + p.g + p.b) / 3.0;
    sum += level;
    squares += level * level;
  }
  const double n = static_cast<double>(image.pixels.size());
  const double mean = sum / n;
  // Grey level is the plain mean of r, g and b; spread is its standard deviation, the square root
  // of the mean of squares less the squared mean.
  const double spread = std::sqrt(squares / n - mean * mean);
  EXPECT_LT(mean, 70);
  EXPECT_GT(spread, 0.3);  // a texture, not a flat fill
  EXPECT_LT(spread, 6.0);  // but a quiet one
  // Across the wrap the texture changes no more than between neighbours inside.
  const auto column_step = [&](int a, int b) {
    double d = 0;
    for (int y = 0; y < image.height; ++y) d += std::abs(image.at(a, y).g - image.at(b, y).g);
    return d / image.height;
  };
  const auto row_step = [&](int a, int b) {
    double d = 0;
    for (int x = 0; x < image.width; ++x) d += std::abs(image.at(x, a).g - image.at(x, b).g);
    return d / image.width;
  };
  double inside_columns = 0, inside_rows = 0;
  // Adding each step divided by the number of steps gives the mean inner step.
  for (int x = 0; x + 1 < image.width; ++x) inside_columns += column_step(x, x + 1) / (image.width - 1);
  for (int y = 0; y + 1 < image.height; ++y) inside_rows += row_step(y, y + 1) / (image.height - 1);
  EXPECT_LE(column_step(image.width - 1, 0), 2 * inside_columns + 0.5);
  EXPECT_LE(row_step(image.height - 1, 0), 2 * inside_rows + 0.5);
}

TEST(BuiltinSkin, GroupFrameEdgesRepeatSeamlessly) {
  const Description description = description_of("lines");
  const PngPixels image = image_of("lines");
  // line_end_length is the corner size: the corners are not compared, only the bands between them.
  const int corner = number(description, "line_end_length", 0);
  ASSERT_EQ(image.width, image.height);
  ASSERT_GT(corner, 0);
  const int size = image.width;
  const int middle = size - 2 * corner;
  ASSERT_GT(middle, 0);
  // Every column of the top and bottom bands' middle is the same, and every
  // row of the side bands' middle: repeating them leaves no seam.
  for (int x = corner + 1; x < corner + middle; ++x) {
    // Each column from corner + 1 on is compared with column corner, the first of the middle.
    EXPECT_TRUE(regions_equal(image, {corner, 0, 1, corner}, {x, 0, 1, corner})) << x;
    EXPECT_TRUE(regions_equal(image, {corner, size - corner, 1, corner}, {x, size - corner, 1, corner})) << x;
  }
  for (int y = corner + 1; y < corner + middle; ++y) {
    EXPECT_TRUE(regions_equal(image, {0, corner, corner, 1}, {0, y, corner, 1})) << y;
    EXPECT_TRUE(regions_equal(image, {size - corner, corner, corner, 1}, {size - corner, y, corner, 1})) << y;
  }
  // A line is drawn on each edge; the inside is left to the panel.
  EXPECT_EQ(image.at(size / 2, 0).a, 255);
  EXPECT_EQ(image.at(0, size / 2).a, 255);
  EXPECT_EQ(image.at(size / 2, size - 1).a, 255);
  EXPECT_EQ(image.at(size - 1, size / 2).a, 255);
  EXPECT_EQ(image.at(size / 2, size / 2).a, 0);
}

// The text styles, by category, with their keys.
std::map<std::string, Description> text_styles() {
  std::map<std::string, Description> styles;
  const auto bytes = builtin_skin_file("default/global.txt");
  if (!bytes) {
    ADD_FAILURE() << "global.txt is not built in";
    return styles;
  }
  std::istringstream lines(text_of(*bytes));
  std::string line;
  Description* current = nullptr;
  while (std::getline(lines, line)) {
    const std::vector<std::string> tokens = tokens_of(line);
    if (tokens.empty()) continue;
    // A FONT_CATEGORY line opens a section; names with spaces, such as heading 1, must be quoted
    // to stay one token, and a repeated name reopens the same section.
    if (tokens[0] == "FONT_CATEGORY" && tokens.size() > 1) {
      current = &styles[tokens[1]];
    } else if (current) {
      (*current)[tokens[0]] = std::vector<std::string>(tokens.begin() + 1, tokens.end());
    } else {
      // Keys before any category are reported and dropped.
      ADD_FAILURE() << "a key before the first category: " << line;
    }
  }
  return styles;
}

bool parse_colour(const std::string& text, double rgb[3]) {
  // Accepts only #rrggbb: each two-digit hex pair becomes 0 to 255, so #ff8000 gives 255, 128, 0.
  if (text.size() != 7 || text[0] != '#') return false;
  for (int i = 0; i < 3; ++i) rgb[i] = std::stoi(text.substr(1 + 2 * i, 2), nullptr, 16);
  return true;
}

TEST(BuiltinSkin, TextStylesNameEveryCategoryWithFontsFoundOnDebianAndReadableColours) {
  const std::map<std::string, Description> styles = text_styles();
  const PngPixels background = image_of("background");
  double panel[3] = {0, 0, 0};
  for (const Rgba& p : background.pixels) {
    panel[0] += p.r;
    panel[1] += p.g;
    panel[2] += p.b;
  }
  // The panel colour is the mean of the background's pixels; the max with 1 keeps an empty image
  // from dividing by zero.
  for (double& channel : panel) channel /= static_cast<double>(std::max<size_t>(background.pixels.size(), 1));

  const std::set<std::string> debian_families = {"Liberation Sans", "DejaVu Sans", "DejaVu Sans Mono"};
  for (const char* category : {"control_label", "control_edit", "selector_text", "switch_label", "module_title",
                               "panel_group", "tty", "normal", "heading 1", "heading 2", "heading 3", "user 1",
                               "user 2", "user 3"}) {
    SCOPED_TRACE(category);
    const auto found = styles.find(category);
    ASSERT_NE(found, styles.end());
    const Description& style = found->second;
    const auto families = style.find("font-family");
    ASSERT_NE(families, style.end());
    ASSERT_FALSE(families->second.empty());
    // Only the last family listed is checked against the set.
    EXPECT_TRUE(debian_families.count(families->second.back())) << families->second.back();
    const int size = number(style, "font-size", 0);
    EXPECT_GE(size, 9);
    EXPECT_LE(size, 32);

    double text[3], behind[3] = {panel[0], panel[1], panel[2]};
    ASSERT_TRUE(parse_colour(word(style, "font-color"), text)) << word(style, "font-color");
    if (style.count("background-color")) {
      ASSERT_TRUE(parse_colour(word(style, "background-color"), behind));
    }
    // Contrast ratio of the text against its own background-color, or the panel mean when it has
    // none: (lighter + 0.05) / (darker + 0.05), from 1 for equal colours to 21 for white on black;
    // 4.5 is the floor here.
    const double lighter = std::max(luminance(text[0], text[1], text[2]), luminance(behind[0], behind[1], behind[2]));
    const double darker = std::min(luminance(text[0], text[1], text[2]), luminance(behind[0], behind[1], behind[2]));
    EXPECT_GE((lighter + 0.05) / (darker + 0.05), 4.5);
  }
  // tty must end on the monospaced family.
  EXPECT_EQ(styles.at("tty").at("font-family").back(), "DejaVu Sans Mono");
}

#ifdef TF_SKIN_PAINTER_PATH
// Reads a file's bytes whole; a file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The committed skin is what the painter paints: the same files, the same
// descriptions and styles, images of the same sizes. (Pixels may differ by a
// rounding between cairo versions, so they are not compared.)
TEST(BuiltinSkin, PainterRepaintsTheBuiltInFiles) {
  // A folder named by process id, cleared before the painter runs and removed at the end, so runs
  // in parallel processes do not share output.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tf_skin_painter_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  // Both paths are quoted for the shell, and the painter must exit with status 0.
  const std::string command = std::string("\"") + TF_SKIN_PAINTER_PATH + "\" \"" + folder.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::vector<std::string> painted;
  // Painted names get the default/ prefix so they compare directly with the sorted built-in names
  // that start with it.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    painted.push_back("default/" + entry.path().filename().string());
  std::sort(painted.begin(), painted.end());
  std::vector<std::string> built_in;
  for (const std::string& name : builtin_skin_file_names())
    if (name.rfind("default/", 0) == 0) built_in.push_back(name);
  EXPECT_EQ(painted, built_in);

  for (const std::string& name : painted) {
    SCOPED_TRACE(name);
    const auto committed = builtin_skin_file(name);
    // A painted file that is not built in is already reported by the list comparison above and
    // skipped here.
    if (!committed) continue;
    const std::string fresh = read_file(folder / name.substr(std::string("default/").size()));
    // Descriptions and styles must match byte for byte; images only in decoded width and height.
    if (name.ends_with(".txt")) {
      EXPECT_EQ(fresh, text_of(*committed));
    } else {
      const auto fresh_bytes = std::span(reinterpret_cast<const unsigned char*>(fresh.data()), fresh.size());
      const std::optional<PngPixels> a = decode_png(fresh_bytes);
      const std::optional<PngPixels> b = decode_png(*committed);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->width, b->width);
      EXPECT_EQ(a->height, b->height);
    }
  }
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace tf
