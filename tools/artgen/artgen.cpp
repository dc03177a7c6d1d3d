// artgen: draws the editor's images (background, knob and switch film strips) with Cairo and the
// editor's own font, at 1x and at double resolution (name@2x.png).
//
//   artgen <Poppins-Medium.ttf> <output folder>
//
// Every image is drawn as vectors in points and rendered once per scale, so the @2x files are true
// double-resolution drawings, not enlargements. Film strips stack their frames vertically, frame 1
// (value 0 / first state) at the top.

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KELVOLayout.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Palette

struct RGBA
{
  double r, g, b, a;
};

constexpr RGBA Hex(unsigned rgb, double a = 1.0)
{
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

const RGBA kPanelTop = Hex(0x2E3035);
const RGBA kPanelBottom = Hex(0x26282C);
const RGBA kLabel = Hex(0xD9DBE0);
const RGBA kCaption = Hex(0x868A93);
const RGBA kAccent = Hex(0xF2382B); // value arcs and lit switches, close to the red value text
const RGBA kAccentDeep = Hex(0xB3180F);
const RGBA kTrack = Hex(0x111214);

void SetColor(cairo_t* cr, const RGBA& c, double alphaScale = 1.0)
{
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alphaScale);
}

void AddStop(cairo_pattern_t* p, double offset, const RGBA& c, double alphaScale = 1.0)
{
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a * alphaScale);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A soft round shadow or glow: a radial gradient from colour c at radius r0 to transparent at r1.
void RadialGlow(cairo_t* cr, double cx, double cy, double r0, double r1, const RGBA& c)
{
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
  AddStop(p, 0.0, c);
  AddStop(p, 0.45, c, 0.45);
  AddStop(p, 1.0, c, 0.0);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, r1, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------------------------------------
// Text

class Font
{
public:
  bool Load(const char* path)
  {
    if (FT_Init_FreeType(&mLib) != 0)
      return false;
    if (FT_New_Face(mLib, path, 0, &mFace) != 0)
      return false;
    mCairoFace = cairo_ft_font_face_create_for_ft_face(mFace, 0);
    return cairo_font_face_status(mCairoFace) == CAIRO_STATUS_SUCCESS;
  }

  ~Font()
  {
    if (mCairoFace)
      cairo_font_face_destroy(mCairoFace);
    if (mFace)
      FT_Done_Face(mFace);
    if (mLib)
      FT_Done_FreeType(mLib);
  }

  cairo_font_face_t* Face() const { return mCairoFace; }

private:
  FT_Library mLib = nullptr;
  FT_Face mFace = nullptr;
  cairo_font_face_t* mCairoFace = nullptr;
};

const Font* gFont = nullptr;

enum class Align
{
  Left,
  Centre,
  Right
};

// Lays text out with extra tracking (letter spacing, in points, between glyphs only) and unhinted
// metrics, so that the layout is identical at every scale.
std::vector<cairo_glyph_t> LayoutText(cairo_t* cr, const std::string& text, double size, double tracking, double& width)
{
  cairo_set_font_face(cr, gFont->Face());
  cairo_set_font_size(cr, size);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, opt);
  cairo_font_options_destroy(opt);

  cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_scaled_font_text_to_glyphs(sf, 0, 0, text.c_str(), static_cast<int>(text.size()), &glyphs, &count, nullptr,
                                   nullptr, nullptr);
  std::vector<cairo_glyph_t> out(glyphs, glyphs + count);
  cairo_glyph_free(glyphs);

  for (size_t i = 0; i < out.size(); i++)
    out[i].x += tracking * static_cast<double>(i);

  width = 0.0;
  if (!out.empty())
  {
    cairo_text_extents_t last;
    cairo_scaled_font_glyph_extents(sf, &out.back(), 1, &last);
    width = out.back().x + last.x_advance;
  }
  return out;
}

// Draws text with its baseline at y; x is the left edge, centre or right edge.
void Text(cairo_t* cr, const std::string& text, double x, double y, double size, double tracking, const RGBA& c,
          Align align = Align::Centre)
{
  double width = 0.0;
  std::vector<cairo_glyph_t> glyphs = LayoutText(cr, text, size, tracking, width);
  double x0 = x;
  if (align == Align::Centre)
    x0 = x - width / 2.0;
  else if (align == Align::Right)
    x0 = x - width;
  for (cairo_glyph_t& g : glyphs)
  {
    g.x += x0;
    g.y += y;
  }
  SetColor(cr, c);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

double TextWidth(cairo_t* cr, const std::string& text, double size, double tracking)
{
  double width = 0.0;
  LayoutText(cr, text, size, tracking, width);
  return width;
}

// Text pressed into the panel: a dark line one hair below, then the text.
void EngravedText(cairo_t* cr, const std::string& text, double x, double y, double size, double tracking, const RGBA& c,
                  Align align = Align::Centre)
{
  Text(cr, text, x, y + 0.6, size, tracking, Hex(0x000000, 0.55), align);
  Text(cr, text, x, y, size, tracking, c, align);
}

// ---------------------------------------------------------------------------------------------
// Layout of the editor (points). Knob and switch positions come from the layout the editor places its controls by
// (KELVO/KELVOLayout.h).

struct Pos
{
  double x, y;
};

using kelvo_layout::ControlKind;
constexpr double kKnobSize = kelvo_layout::SizeOf(ControlKind::Knob);
constexpr double kSmallBtn = kelvo_layout::SizeOf(ControlKind::Switch);
constexpr double kBypassBtn = kelvo_layout::SizeOf(ControlKind::BypassSwitch);

// Knob geometry inside one 66-point frame. The lowest 18 points stay empty: the editor writes the
// value there, in red, over a readout window that the background provides.
constexpr double kKnobCX = 33.0;
constexpr double kKnobCY = 25.5;
constexpr double kTrackR = 22.0;
constexpr double kTrackW = 3.0;
constexpr double kBodyR = 16.0;
constexpr double kSweepStart = 0.75 * kPi; // lower left, in Cairo's clockwise angles
constexpr double kSweep = 1.5 * kPi;       // 270 degrees

using kelvo_layout::IsKnob;

// ---------------------------------------------------------------------------------------------
// Background

void Panel(cairo_t* cr, double x, double y, double w, double h)
{
  const double r = 7.0;
  // Drop shadow: a few widening translucent outlines.
  for (int i = 3; i >= 1; i--)
  {
    RoundedRect(cr, x - i * 0.6, y - i * 0.3 + 1.2, w + i * 1.2, h + i * 1.2, r + i * 0.6);
    SetColor(cr, Hex(0x000000, 0.10));
    cairo_fill(cr);
  }
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
  AddStop(fill, 0.0, kPanelTop);
  AddStop(fill, 1.0, kPanelBottom);
  RoundedRect(cr, x, y, w, h, r);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);

  // Edge light from above, fading towards the bottom.
  cairo_pattern_t* edge = cairo_pattern_create_linear(0, y, 0, y + h);
  AddStop(edge, 0.0, Hex(0xFFFFFF, 0.16));
  AddStop(edge, 0.25, Hex(0xFFFFFF, 0.05));
  AddStop(edge, 1.0, Hex(0xFFFFFF, 0.02));
  RoundedRect(cr, x + 0.5, y + 0.5, w - 1.0, h - 1.0, r - 0.5);
  cairo_set_source(cr, edge);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_pattern_destroy(edge);
}

// Section caption at the foot of a panel, between two hairlines.
void Caption(cairo_t* cr, const std::string& text, double x, double w, double baseline)
{
  const double size = 7.0, tracking = 2.2;
  const double tw = TextWidth(cr, text, size, tracking);
  const double cx = x + w / 2.0;
  Text(cr, text, cx, baseline, size, tracking, kCaption);
  const double lineY = baseline - 2.6;
  const double gap = 8.0, inset = 14.0;
  cairo_set_line_width(cr, 0.75);
  SetColor(cr, Hex(0x5A5E66, 0.6));
  cairo_move_to(cr, x + inset, lineY);
  cairo_line_to(cr, cx - tw / 2.0 - gap, lineY);
  cairo_move_to(cr, cx + tw / 2.0 + gap, lineY);
  cairo_line_to(cr, x + w - inset, lineY);
  cairo_stroke(cr);
}

// The dark window under a knob in which the editor prints the value.
void Readout(cairo_t* cr, const Pos& knob)
{
  // The value's cap line sits about 14 points above the knob's bottom edge and its baseline about 2
  // above it; what lies more than 0.75 point below the edge is clipped away by the editor.
  const double x = knob.x - 2.0, y = knob.y + kKnobSize - 17.5, w = kKnobSize + 4.0, h = 18.25;
  RoundedRect(cr, x, y, w, h, 4.0);
  SetColor(cr, Hex(0x0B0B0C));
  cairo_fill(cr);
  // Inner shadow at the top, a lit lip at the bottom.
  cairo_pattern_t* sh = cairo_pattern_create_linear(0, y, 0, y + 5.0);
  AddStop(sh, 0.0, Hex(0x000000, 0.8));
  AddStop(sh, 1.0, Hex(0x000000, 0.0));
  RoundedRect(cr, x, y, w, h, 4.0);
  cairo_set_source(cr, sh);
  cairo_fill(cr);
  cairo_pattern_destroy(sh);
  // A faint red haze, as behind a display glass.
  cairo_pattern_t* haze = cairo_pattern_create_radial(x + w / 2, y + h * 0.62, 2.0, x + w / 2, y + h * 0.62, w * 0.55);
  AddStop(haze, 0.0, Hex(0xFF2A1A, 0.07));
  AddStop(haze, 1.0, Hex(0xFF2A1A, 0.0));
  RoundedRect(cr, x, y, w, h, 4.0);
  cairo_set_source(cr, haze);
  cairo_fill(cr);
  cairo_pattern_destroy(haze);
  RoundedRect(cr, x - 0.5, y - 0.5, w + 1.0, h + 1.0, 4.5);
  cairo_pattern_t* lip = cairo_pattern_create_linear(0, y, 0, y + h);
  AddStop(lip, 0.0, Hex(0x000000, 0.5));
  AddStop(lip, 1.0, Hex(0xFFFFFF, 0.13));
  cairo_set_source(cr, lip);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_pattern_destroy(lip);
}

// A recessed seat around a switch so the buttons sit in the panel rather than on it.
void SwitchSeat(cairo_t* cr, const Pos& p, double size)
{
  const double m = 2.0;
  const double r = size > 20.0 ? size / 2.0 + m : 5.5;
  if (size > 20.0)
  {
    cairo_arc(cr, p.x + size / 2.0, p.y + size / 2.0, r, 0, 2 * kPi);
  }
  else
  {
    RoundedRect(cr, p.x - m, p.y - m, size + 2 * m, size + 2 * m, r);
  }
  cairo_pattern_t* g = cairo_pattern_create_linear(0, p.y - m, 0, p.y + size + m);
  AddStop(g, 0.0, Hex(0x000000, 0.55));
  AddStop(g, 1.0, Hex(0xFFFFFF, 0.10));
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void KnobLabel(cairo_t* cr, const std::string& text, const Pos& knob, double above = 6.0)
{
  EngravedText(cr, text, knob.x + kKnobSize / 2.0, knob.y - above, 8.5, 1.4, kLabel);
}

void SwitchLabel(cairo_t* cr, const std::string& text, const Pos& sw, double size, double baseline)
{
  EngravedText(cr, text, sw.x + size / 2.0, baseline, 7.5, 1.0, kLabel);
}

void DrawBackground(cairo_t* cr)
{
  const double W = 450.0, H = 310.0;

  // Base: graphite, a little lighter towards the top.
  cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, 0, H);
  AddStop(base, 0.0, Hex(0x222327));
  AddStop(base, 1.0, Hex(0x17181B));
  cairo_rectangle(cr, 0, 0, W, H);
  cairo_set_source(cr, base);
  cairo_fill(cr);
  cairo_pattern_destroy(base);

  cairo_pattern_t* sheen = cairo_pattern_create_radial(W * 0.45, -40, 20, W * 0.45, -40, 380);
  AddStop(sheen, 0.0, Hex(0xFFFFFF, 0.06));
  AddStop(sheen, 1.0, Hex(0xFFFFFF, 0.0));
  cairo_rectangle(cr, 0, 0, W, H);
  cairo_set_source(cr, sheen);
  cairo_fill(cr);
  cairo_pattern_destroy(sheen);

  // Sections.
  struct Section
  {
    double x, y, w, h;
    const char* caption;
  };
  const Section sections[] = {
    {12, 5, 164, 191, "VOICES"},
    {182, 5, 134, 191, "FILTERS"},
    {322, 5, 118, 191, "BLEND"},
    {188, 200, 252, 103, "OUTPUT"},
  };
  for (const Section& s : sections)
    Panel(cr, s.x, s.y, s.w, s.h);
  for (const Section& s : sections)
    Caption(cr, s.caption, s.x, s.w, s.y + s.h - 6.0);

  // Readout windows under the knobs and seats around the switches, then the captions.
  for (const kelvo_layout::ControlPlace& control : kelvo_layout::kControls)
  {
    const Pos p{control.x, control.y};
    if (IsKnob(control.kind))
      Readout(cr, p);
    else
      SwitchSeat(cr, p, kelvo_layout::SizeOf(control.kind));
  }
  for (const kelvo_layout::ControlPlace& control : kelvo_layout::kControls)
  {
    const Pos p{control.x, control.y};
    const double size = kelvo_layout::SizeOf(control.kind);
    if (IsKnob(control.kind))
      KnobLabel(cr, control.caption, p, control.kind == ControlKind::TrimKnob ? 3.2 : 6.0);
    else
      SwitchLabel(cr, control.caption, p, size, p.y + size + 12.0);
  }

  // Product and maker.
  Text(cr, "KELVO", 30.0, 255.0, 30.0, 5.0, Hex(0xF1F1F3), Align::Left);
  cairo_set_line_width(cr, 1.5);
  SetColor(cr, kAccent);
  cairo_move_to(cr, 31.0, 265.5);
  cairo_line_to(cr, 49.0, 265.5);
  cairo_stroke(cr);
  Text(cr, "STEREO WIDENER", 56.0, 268.0, 6.5, 2.0, kCaption, Align::Left);
  Text(cr, "Corvane", 30.5, 288.0, 10.0, 0.6, Hex(0xB4B7BE), Align::Left);
}

// ---------------------------------------------------------------------------------------------
// Knobs

enum class ArcMode
{
  FromMin,    // lit from the lowest value up to the pointer
  FromMax,    // lit from the pointer up to the highest value: the part a high-cut removes
  FromCentre, // lit from the centre (0 dB) to the pointer
};

void DrawKnob(cairo_t* cr, double value, ArcMode mode)
{
  const double cx = kKnobCX, cy = kKnobCY;
  const double a0 = kSweepStart, a1 = kSweepStart + kSweep;
  const double a = a0 + kSweep * value;

  // Track.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, kTrackW + 1.2);
  SetColor(cr, Hex(0xFFFFFF, 0.06));
  cairo_arc(cr, cx, cy + 0.6, kTrackR, a0, a1);
  cairo_stroke(cr);
  cairo_set_line_width(cr, kTrackW);
  SetColor(cr, kTrack);
  cairo_arc(cr, cx, cy, kTrackR, a0, a1);
  cairo_stroke(cr);

  // Value arc.
  double from = a0, to = a;
  if (mode == ArcMode::FromMax)
  {
    from = a;
    to = a1;
  }
  else if (mode == ArcMode::FromCentre)
  {
    const double mid = a0 + kSweep * 0.5;
    from = std::min(mid, a);
    to = std::max(mid, a);
  }
  if (to - from > 1e-6)
  {
    cairo_set_line_width(cr, kTrackW + 2.5);
    SetColor(cr, kAccent, 0.18);
    cairo_arc(cr, cx, cy, kTrackR, from, to);
    cairo_stroke(cr);
    cairo_set_line_width(cr, kTrackW - 0.6);
    SetColor(cr, kAccent);
    cairo_arc(cr, cx, cy, kTrackR, from, to);
    cairo_stroke(cr);
  }
  if (mode == ArcMode::FromCentre)
  {
    // Centre detent mark above the track.
    cairo_set_line_width(cr, 1.2);
    SetColor(cr, Hex(0xC9CBD1));
    cairo_move_to(cr, cx, cy - kTrackR - 2.6);
    cairo_line_to(cr, cx, cy - kTrackR - 0.3);
    cairo_stroke(cr);
  }

  // Body: shadow, skirt, cap. Light falls from above; only the pointer turns.
  RadialGlow(cr, cx, cy + 2.2, kBodyR - 2.0, kBodyR + 3.2, Hex(0x000000, 0.7));

  cairo_pattern_t* skirt = cairo_pattern_create_linear(0, cy - kBodyR, 0, cy + kBodyR);
  AddStop(skirt, 0.0, Hex(0x56595F));
  AddStop(skirt, 0.5, Hex(0x2C2E32));
  AddStop(skirt, 1.0, Hex(0x18191B));
  cairo_arc(cr, cx, cy, kBodyR, 0, 2 * kPi);
  cairo_set_source(cr, skirt);
  cairo_fill(cr);
  cairo_pattern_destroy(skirt);

  const double capR = kBodyR - 2.6;
  cairo_pattern_t* cap = cairo_pattern_create_linear(0, cy - capR, 0, cy + capR);
  AddStop(cap, 0.0, Hex(0x3C3E43));
  AddStop(cap, 1.0, Hex(0x222326));
  cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  // Soft sheen on the cap.
  cairo_pattern_t* sheen = cairo_pattern_create_radial(cx, cy - capR * 0.9, 0.5, cx, cy - capR * 0.3, capR * 1.3);
  AddStop(sheen, 0.0, Hex(0xFFFFFF, 0.10));
  AddStop(sheen, 1.0, Hex(0xFFFFFF, 0.0));
  cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
  cairo_set_source(cr, sheen);
  cairo_fill(cr);
  cairo_pattern_destroy(sheen);
  // Rim between skirt and cap.
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, cy - capR, 0, cy + capR);
  AddStop(rim, 0.0, Hex(0xFFFFFF, 0.22));
  AddStop(rim, 0.5, Hex(0xFFFFFF, 0.03));
  AddStop(rim, 1.0, Hex(0x000000, 0.35));
  cairo_set_line_width(cr, 0.8);
  cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
  cairo_set_source(cr, rim);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);

  // Pointer.
  const double ux = std::cos(a), uy = std::sin(a);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.2);
  SetColor(cr, Hex(0x000000, 0.45));
  cairo_move_to(cr, cx + ux * 5.0, cy + uy * 5.0 + 0.6);
  cairo_line_to(cr, cx + ux * (kBodyR - 1.8), cy + uy * (kBodyR - 1.8) + 0.6);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2.0);
  SetColor(cr, Hex(0xF4F4F6));
  cairo_move_to(cr, cx + ux * 5.0, cy + uy * 5.0);
  cairo_line_to(cr, cx + ux * (kBodyR - 1.8), cy + uy * (kBodyR - 1.8));
  cairo_stroke(cr);
}

// ---------------------------------------------------------------------------------------------
// Switches

// A small square push button with an LED in its face; lit = second state.
void DrawSmallButton(cairo_t* cr, bool on)
{
  const double s = kSmallBtn, c = s / 2.0;
  const double inset = 1.0, r = 3.5;
  // Body.
  cairo_pattern_t* body = cairo_pattern_create_linear(0, inset, 0, s - inset);
  AddStop(body, 0.0, on ? Hex(0x4A4C52) : Hex(0x505359));
  AddStop(body, 1.0, on ? Hex(0x1E1F22) : Hex(0x222326));
  RoundedRect(cr, inset, inset, s - 2 * inset, s - 2 * inset, r);
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);
  // Face, a touch smaller, pressed in when on.
  const double f = on ? 2.4 : 2.0;
  cairo_pattern_t* face = cairo_pattern_create_linear(0, f, 0, s - f);
  AddStop(face, 0.0, on ? Hex(0x2A2B2F) : Hex(0x3A3C41));
  AddStop(face, 1.0, on ? Hex(0x303236) : Hex(0x2A2C30));
  RoundedRect(cr, f, f, s - 2 * f, s - 2 * f, r - 1.0);
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
  // LED.
  const double ledR = 2.6;
  if (on)
  {
    RadialGlow(cr, c, c, 1.0, 6.2, Hex(0xFF3020, 0.55));
    cairo_pattern_t* led = cairo_pattern_create_radial(c - 0.6, c - 0.8, 0.2, c, c, ledR);
    AddStop(led, 0.0, Hex(0xFFD0C0));
    AddStop(led, 0.35, Hex(0xFF4A30));
    AddStop(led, 1.0, kAccentDeep);
    cairo_arc(cr, c, c, ledR, 0, 2 * kPi);
    cairo_set_source(cr, led);
    cairo_fill(cr);
    cairo_pattern_destroy(led);
  }
  else
  {
    cairo_pattern_t* led = cairo_pattern_create_radial(c - 0.5, c - 0.7, 0.2, c, c, ledR);
    AddStop(led, 0.0, Hex(0x5A1C16));
    AddStop(led, 1.0, Hex(0x170605));
    cairo_arc(cr, c, c, ledR, 0, 2 * kPi);
    cairo_set_source(cr, led);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(led);
    SetColor(cr, Hex(0x000000, 0.6));
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    cairo_arc(cr, c, c + 0.6, ledR + 0.4, 0.15 * kPi, 0.85 * kPi);
    SetColor(cr, Hex(0xFFFFFF, 0.12));
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
  }
}

// The round bypass button with a power symbol; lit = bypassed.
void DrawBypassButton(cairo_t* cr, bool on)
{
  const double s = kBypassBtn, c = s / 2.0;
  const double r = c - 1.0;
  cairo_pattern_t* body = cairo_pattern_create_linear(0, c - r, 0, c + r);
  AddStop(body, 0.0, Hex(0x55585E));
  AddStop(body, 1.0, Hex(0x1B1C1F));
  cairo_arc(cr, c, c, r, 0, 2 * kPi);
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);

  const double fr = r - (on ? 2.4 : 2.0);
  cairo_pattern_t* face = cairo_pattern_create_linear(0, c - fr, 0, c + fr);
  AddStop(face, 0.0, on ? Hex(0x27282C) : Hex(0x3B3D42));
  AddStop(face, 1.0, on ? Hex(0x2F3135) : Hex(0x26282B));
  cairo_arc(cr, c, c, fr, 0, 2 * kPi);
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_pattern_destroy(face);

  if (on)
    RadialGlow(cr, c, c, 2.0, 11.5, Hex(0xFF3020, 0.35));

  // Power symbol.
  const RGBA ink = on ? Hex(0xFF4A32) : Hex(0x8D9098);
  const double pr = 5.6;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 1.7);
  SetColor(cr, ink);
  cairo_arc(cr, c, c + 0.6, pr, -kPi / 2 + 0.75, -kPi / 2 - 0.75 + 2 * kPi);
  cairo_stroke(cr);
  cairo_move_to(cr, c, c + 0.6 - pr - 1.4);
  cairo_line_to(cr, c, c + 0.6 - 1.0);
  cairo_stroke(cr);
}

// ---------------------------------------------------------------------------------------------
// Output

struct Strip
{
  const char* name; // file name of the 1x image
  int frames;
  int framePtsW, framePtsH; // one frame, in points
  int px2W, px2H;           // size of the double-resolution image in pixels
  std::function<void(cairo_t*, int frame, int frames)> draw;
};

std::string ScaledName(const std::string& name, int scale)
{
  if (scale == 1)
    return name;
  const size_t dot = name.rfind('.');
  return name.substr(0, dot) + "@" + std::to_string(scale) + "x" + name.substr(dot);
}

bool Render(const Strip& s, int scale, const std::string& outDir)
{
  const int w = scale == 2 ? s.px2W : s.framePtsW;
  const int h = scale == 2 ? s.px2H : s.framePtsH * s.frames;
  // A loaded image measures its pixel size divided by its scale, truncated, and a frame is that
  // height divided by the frame count: both variants must give the same sizes in points.
  if (w / scale != s.framePtsW || (h / scale) / s.frames != s.framePtsH)
  {
    std::fprintf(stderr, "artgen: %s at %dx: %d x %d pixels do not give %d x %d-point frames\n", s.name, scale, w, h,
                 s.framePtsW, s.framePtsH);
    return false;
  }

  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surf);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  cairo_scale(cr, scale, scale);
  for (int f = 0; f < s.frames; f++)
  {
    cairo_save(cr);
    // Frame f starts at f times the frame height in points, as the editor reads it.
    cairo_translate(cr, 0, static_cast<double>(f) * s.framePtsH);
    cairo_rectangle(cr, 0, 0, s.framePtsW, s.framePtsH);
    cairo_clip(cr);
    s.draw(cr, f, s.frames);
    cairo_restore(cr);
  }
  cairo_destroy(cr);

  const std::string path = outDir + "/" + ScaledName(s.name, scale);
  const cairo_status_t st = cairo_surface_write_to_png(surf, path.c_str());
  cairo_surface_destroy(surf);
  if (st != CAIRO_STATUS_SUCCESS)
  {
    std::fprintf(stderr, "artgen: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(st));
    return false;
  }
  std::printf("%s (%d x %d)\n", path.c_str(), w, h);
  return true;
}

double FrameValue(int frame, int frames) { return frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0.0; }

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: %s <Poppins-Medium.ttf> <output folder>\n", argv[0]);
    return 2;
  }
  Font font;
  if (!font.Load(argv[1]))
  {
    std::fprintf(stderr, "artgen: cannot load font %s\n", argv[1]);
    return 1;
  }
  gFont = &font;

  const Strip strips[] = {
    {"Background.png", 1, 450, 310, 900, 620, [](cairo_t* cr, int, int) { DrawBackground(cr); }},
    {"BypassBtn.png", 2, 29, 29, 59, 118, [](cairo_t* cr, int f, int) { DrawBypassButton(cr, f == 1); }},
    {"TrimKnob.png", 101, 66, 66, 132, 13332,
     [](cairo_t* cr, int f, int n) { DrawKnob(cr, FrameValue(f, n), ArcMode::FromCentre); }},
    {"Knob.png", 100, 66, 66, 132, 13200,
     [](cairo_t* cr, int f, int n) { DrawKnob(cr, FrameValue(f, n), ArcMode::FromMin); }},
    {"RevKnob.png", 100, 66, 66, 132, 13200,
     [](cairo_t* cr, int f, int n) { DrawKnob(cr, FrameValue(f, n), ArcMode::FromMax); }},
    {"SmallBtn.png", 2, 17, 17, 34, 68, [](cairo_t* cr, int f, int) { DrawSmallButton(cr, f == 1); }},
  };

  const std::string outDir = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  for (const Strip& s : strips)
    for (int scale : {1, 2})
      if (!Render(s, scale, outDir))
        return 1;
  return 0;
}
