// The editor on Windows: the surface that MakeGraphics makes, its images and font found among the library's
// resources, the value entry's text size, and the off-screen render compared with the Linux build's render of the
// same state.
//
// The test program carries the plug-in's Windows code itself (a library's internals cannot be reached from outside).
// Its copy of the library entry point is handed the loaded KELVO.aaxplugin's module handle, as Windows handed it to
// the library's own copy, so the editor finds its images and font among that library's resources.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef NOMINMAX
  #define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// The system headers rename these to their ANSI variants, which would rename the surface's own methods.
#undef DrawText
#undef LoadBitmap

#include "AAXSimHost.h"
#include "IGraphicsWin.h"
#include "IKnobControl.h"
#include "KELVO.h"
#include "KELVOLayout.h"
#include "WinTestPaths.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hDllInst, DWORD reason, LPVOID reserved);

using namespace iplug;
using namespace iplug::igraphics;

namespace {
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A decoded PNG: not premultiplied 0xAARRGGBB, top row first.
struct Image
{
  int w = 0;
  int h = 0;
  std::vector<uint32_t> pixels;
};

bool ReadPNG(const std::string& path, Image& image)
{
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
    return false;
  bool ok = false;
  {
    Gdiplus::Bitmap bitmap(Wide(wintest::WindowsPath(path)).c_str());
    if (bitmap.GetLastStatus() == Gdiplus::Ok)
    {
      image.w = static_cast<int>(bitmap.GetWidth());
      image.h = static_cast<int>(bitmap.GetHeight());
      image.pixels.assign(static_cast<size_t>(image.w) * static_cast<size_t>(image.h), 0u);
      Gdiplus::BitmapData data;
      data.Width = static_cast<UINT>(image.w);
      data.Height = static_cast<UINT>(image.h);
      data.Stride = 4 * image.w;
      data.PixelFormat = PixelFormat32bppARGB;
      data.Scan0 = image.pixels.data();
      data.Reserved = 0;
      Gdiplus::Rect all(0, 0, image.w, image.h);
      ok = bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                           &data) == Gdiplus::Ok;
      if (ok)
        bitmap.UnlockBits(&data);
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return ok;
}

/** The parameter indices and values (in the parameters' units) of the command line's settings; a name that no
 *  parameter has is left out. */
std::vector<std::pair<int, double>> EditorState(KELVO& plug)
{
  std::vector<std::pair<int, double>> state;
  for (const auto& [name, text] : wintest::TestPaths().editorState)
  {
    for (int i = 0; i < plug.NParams(); ++i)
    {
      if (_stricmp(plug.GetParam(i)->GetName(), name.c_str()) == 0)
        state.emplace_back(i, std::strtod(text.c_str(), nullptr));
    }
  }
  return state;
}

// The knobs, whose value texts are the only text in the editor.
std::vector<int> KnobParams()
{
  std::vector<int> knobs;
  for (const kelvo_layout::ControlPlace& place : kelvo_layout::kControls)
  {
    if (kelvo_layout::IsKnob(place.kind))
      knobs.push_back(place.paramIdx);
  }
  return knobs;
}

class WinEditor : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sLibrary = LoadLibraryA(wintest::WindowsPath(wintest::TestPaths().library).c_str());
    if (sLibrary)
      DllMain(sLibrary, DLL_PROCESS_ATTACH, nullptr);
  }

  static void TearDownTestSuite()
  {
    if (sLibrary)
    {
      DllMain(sLibrary, DLL_PROCESS_DETACH, nullptr);
      FreeLibrary(sLibrary);
    }
    sLibrary = nullptr;
  }

  void SetUp() override
  {
    ASSERT_NE(sLibrary, nullptr) << "LoadLibrary failed for " << wintest::TestPaths().library;
    plug.reset(static_cast<KELVO*>(MakePlug(InstanceInfo())));
  }

  void TearDown() override
  {
    if (plug)
      plug->CloseWindow();
  }

  /** Opens the editor off-screen, as a host opens it but without a window. */
  IGraphicsWin* Open(float screenScale = 1.f)
  {
    plug->OpenWindow(nullptr);
    auto* pGraphics = dynamic_cast<IGraphicsWin*>(plug->GetUI());
    if (pGraphics)
      pGraphics->SetOffscreenScreenScale(screenScale);
    return pGraphics;
  }

  /** The parameter values given on the command line (the state of the Linux renders). */
  void ApplyEditorState()
  {
    const std::vector<std::pair<int, double>> state = EditorState(*plug);
    ASSERT_EQ(state.size(), wintest::TestPaths().editorState.size())
      << "a parameter named on the command line does not exist";
    for (const auto& [paramIdx, value] : state)
      plug->GetParam(paramIdx)->Set(value);
    plug->OnParamReset(kHost);
  }

  static HMODULE sLibrary;
  std::unique_ptr<KELVO> plug;
};

HMODULE WinEditor::sLibrary = nullptr;
} // namespace

TEST_F(WinEditor, MakeGraphicsGivesTheWindowsSurfaceWithTheLibrarysHandle)
{
  IGraphicsWin* pGraphics = Open();
  ASSERT_NE(pGraphics, nullptr);
  EXPECT_EQ(pGraphics->Width(), 450);
  EXPECT_EQ(pGraphics->Height(), 310);
  EXPECT_EQ(pGraphics->FPS(), 60);
  EXPECT_EQ(pGraphics->GetDrawScale(), 1.f);
  EXPECT_EQ(pGraphics->GetWinModuleHandle(), static_cast<void*>(sLibrary));
  EXPECT_STREQ(pGraphics->GetBundleID(), "");
  EXPECT_EQ(pGraphics->GetWindowHandle(), nullptr);                  // off-screen
  EXPECT_EQ(pGraphics->NControls(), 1 + kelvo_layout::kNumControls); // the background and every control
  EXPECT_TRUE(pGraphics->GetBackend().HasFont("Poppins-Medium"));
}

TEST_F(WinEditor, EveryImageLoadsAtScale2WithHalfItsPixelSize)
{
  struct Row
  {
    const char* fileName;
    int frames;
    int w, h;   // points
    int fw, fh; // one frame, points
  };
  const Row rows[] = {
    {"Background.png", 1, 450, 310, 450, 310}, {"BypassBtn.png", 2, 29, 59, 29, 29},
    {"TrimKnob.png", 101, 66, 6666, 66, 66},   {"Knob.png", 100, 66, 6600, 66, 66},
    {"RevKnob.png", 100, 66, 6600, 66, 66},    {"SmallBtn.png", 2, 17, 34, 17, 17},
  };
  // Whatever the screen's scale, the double-resolution variant is the one found.
  for (float screenScale : {1.f, 2.f, 3.f})
  {
    IGraphicsWin* pGraphics = Open(screenScale);
    ASSERT_NE(pGraphics, nullptr);
    for (const Row& row : rows)
    {
      const IBitmap bitmap = pGraphics->LoadBitmap(row.fileName, row.frames, false, 0);
      ASSERT_TRUE(bitmap.IsValid()) << row.fileName << " at screen scale " << screenScale;
      EXPECT_EQ(bitmap.GetScale(), 2.f) << row.fileName;
      EXPECT_EQ(bitmap.W(), row.w) << row.fileName;
      EXPECT_EQ(bitmap.H(), row.h) << row.fileName;
      EXPECT_EQ(bitmap.FW(), row.fw) << row.fileName;
      EXPECT_EQ(bitmap.FH(), row.fh) << row.fileName;
    }
    EXPECT_FALSE(pGraphics->LoadBitmap("Missing.png").IsValid());
    plug->CloseWindow();
  }
}

TEST_F(WinEditor, ValueEntryTextIsAQuarterLargerOnWindows)
{
  IGraphicsWin* pGraphics = Open();
  ASSERT_NE(pGraphics, nullptr);
  pGraphics->Resize(450, 310, 1.5f);
  pGraphics->RenderAll();

  IControl* pDelay = nullptr;
  pGraphics->ForControlWithParam(kDelay, [&pDelay](IControl& control) { pDelay = &control; });
  ASSERT_NE(pDelay, nullptr);
  const IRECT knob = pDelay->GetRECT();
  pGraphics->OnMouseDblClick(knob.MW(), knob.MH(), IMouseMod());

  const IGraphicsWin::TextEntry& entry = pGraphics->GetTextEntry();
  ASSERT_TRUE(entry.open);
  EXPECT_EQ(entry.paramIdx, kDelay);
  EXPECT_EQ(entry.text.mSize, 21.25f);
  EXPECT_EQ(entry.fontHeightPixels, 31); // 21.25 x 1.5, truncated
  EXPECT_STREQ(entry.text.mFont, "Poppins-Medium");
  EXPECT_EQ(entry.str, "20.0");
  // The entry is 40 x 16 points on the knob's centre.
  EXPECT_FLOAT_EQ(entry.bounds.W(), 40.f);
  EXPECT_FLOAT_EQ(entry.bounds.H(), 16.f);
  EXPECT_FLOAT_EQ(entry.bounds.MW(), knob.MW());
  // The knob's own value text stays at 17.
  EXPECT_EQ(pDelay->GetText().mSize, 17.f);

  pGraphics->CommitTextEntry("12.5");
  EXPECT_FALSE(pGraphics->GetTextEntry().open);
  EXPECT_DOUBLE_EQ(plug->GetParam(kDelay)->Value(), 12.5);
}

class WinEditorRender : public WinEditor, public testing::WithParamInterface<int>
{};

// Differences may come only from drawing text: the two platforms rasterise the font differently. Everywhere else
// the images are the same pixels drawn the same way.
TEST_P(WinEditorRender, MatchesTheLinuxRenderOfTheSameState)
{
  const int screenScale = GetParam();
  ASSERT_FALSE(wintest::TestPaths().editorReference.empty()) << "no Linux editor render given (--editor-reference)";
  Image linux;
  const std::string path = wintest::TestPaths().editorReference + "-screen" + std::to_string(screenScale) + ".png";
  ASSERT_TRUE(ReadPNG(path, linux)) << path;

  ApplyEditorState();
  IGraphicsWin* pGraphics = Open(static_cast<float>(screenScale));
  ASSERT_NE(pGraphics, nullptr);
  ASSERT_TRUE(pGraphics->RenderAll());
  ASSERT_EQ(pGraphics->PixelWidth(), linux.w);
  ASSERT_EQ(pGraphics->PixelHeight(), linux.h);

  // The value-text strips of the knobs, in device pixels, widened by a pixel.
  std::vector<RECT> textBands;
  for (int paramIdx : KnobParams())
  {
    pGraphics->ForControlWithParam(paramIdx, [&](IControl& control) {
      // Across the control's whole drawing region (the text may be wider than the knob), down the text's strip.
      const IRECT r = control.GetRECT();
      const IRECT region = pGraphics->GetControlClipRect(control);
      const float s = static_cast<float>(screenScale);
      textBands.push_back(
        RECT{static_cast<LONG>(std::floor(region.L * s)) - 1, static_cast<LONG>(std::floor((r.B - 18.f) * s)) - 1,
             static_cast<LONG>(std::ceil(region.R * s)) + 1, static_cast<LONG>(std::ceil((r.B + 4.f) * s)) + 1});
    });
  }
  auto inTextBand = [&textBands](int x, int y) {
    return std::any_of(textBands.begin(), textBands.end(),
                       [x, y](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
  };

  double sumText = 0.0;
  long nText = 0;
  int largestOutside = 0;
  int largestInside = 0;
  long differingOutside = 0;
  for (int y = 0; y < linux.h; ++y)
    for (int x = 0; x < linux.w; ++x)
    {
      const IColor win = pGraphics->GetPixel(x, y);
      const uint32_t ref = linux.pixels[static_cast<size_t>(y) * static_cast<size_t>(linux.w) + static_cast<size_t>(x)];
      const int ra = static_cast<int>(ref >> 24), rr = static_cast<int>((ref >> 16) & 0xFF),
                rg = static_cast<int>((ref >> 8) & 0xFF), rb = static_cast<int>(ref & 0xFF);
      const int d = std::max({std::abs(win.A - ra), std::abs(win.R - rr), std::abs(win.G - rg), std::abs(win.B - rb)});
      if (inTextBand(x, y))
      {
        sumText += (std::abs(win.R - rr) + std::abs(win.G - rg) + std::abs(win.B - rb)) / 3.0;
        ++nText;
        largestInside = std::max(largestInside, d);
      }
      else
      {
        largestOutside = std::max(largestOutside, d);
        differingOutside += d > 2 ? 1 : 0;
      }
    }
  const double meanText = nText ? sumText / static_cast<double>(nText) : 0.0;
  RecordProperty("largest_difference_outside_text", largestOutside);
  RecordProperty("mean_difference_in_text_bands", std::to_string(meanText));
  std::printf("screen scale %d: outside the text largest channel difference %d (%ld pixels over 2); in the text bands "
              "mean %.2f, largest %d (0-255)\n",
              screenScale, largestOutside, differingOutside, meanText, largestInside);
  // The Windows render is kept beside the Linux one (in the test's working folder) for a look when this fails.
  pGraphics->WritePNG(("editor-windows-screen" + std::to_string(screenScale) + ".png").c_str());
  EXPECT_LE(largestOutside, 2);
  // Rasterising alone moves the text's edge pixels (measured: a mean of about 5 at screen scale 1, 3 at 2).
  EXPECT_LE(meanText, 8.0);
}

INSTANTIATE_TEST_SUITE_P(ScreenScales, WinEditorRender, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& testInfo) {
                           return "Screen" + std::to_string(testInfo.param);
                         });

// The deliverable itself, as a host opens its editor: the host's window holds the view that the library creates
// through its editor procedure, drawn from the library's own resources (found through the module handle its entry
// point stored). Needs a display: the test command runs it under a virtual X server.
TEST(KELVOLibraryWindow, HostOpensTheEditorDrawnFromTheLibrarysResources)
{
  HMODULE library = LoadLibraryA(wintest::WindowsPath(wintest::TestPaths().library).c_str());
  ASSERT_NE(library, nullptr);
  const auto registerPlugin = reinterpret_cast<aaxsim::SimHost::RegisterPluginProc>(
    reinterpret_cast<void*>(GetProcAddress(library, "ACFRegisterPlugin")));
  ASSERT_NE(registerPlugin, nullptr);

  {
    aaxsim::SimHost host;
    ASSERT_EQ(host.Register(registerPlugin), AAX_SUCCESS);
    const aaxsim::SimEffectDescriptor* effect = host.Effect("com.Corvane.aax.KELVO");
    ASSERT_NE(effect, nullptr);
    aaxsim::SimInstance instance(*effect, 1);
    ASSERT_EQ(instance.Initialize(44100.f), AAX_SUCCESS);

    // The state of the Linux renders, sent as the host sends values; the same state on an off-screen surface of the
    // test's own copy of the editor (given the library's handle, as in WinEditor) gives the picture the window must show.
    DllMain(library, DLL_PROCESS_ATTACH, nullptr);
    std::unique_ptr<KELVO> local(static_cast<KELVO*>(MakePlug(InstanceInfo())));
    for (const auto& [paramIdx, value] : EditorState(*local))
    {
      local->GetParam(paramIdx)->Set(value);
      instance.UpdateParameter(std::to_string(paramIdx + 1).c_str(), local->GetParam(paramIdx)->ToNormalized(value));
    }
    local->OnParamReset(kHost);

    WNDCLASSW hostClass = {};
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.lpszClassName = L"KELVOTestHostWindow";
    RegisterClassW(&hostClass);
    HWND parent = CreateWindowExW(0, hostClass.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 420,
                                  nullptr, nullptr, hostClass.hInstance, nullptr);
    ASSERT_NE(parent, nullptr) << "no display to open a window on";

    aaxsim::CallLog log;
    aaxsim::SimViewContainer container(log);
    container.mWindow = parent;
    aaxsim::SimEditor editor(effect->CreateEffectGUI(), instance);
    ASSERT_EQ(editor.Connect(), AAX_SUCCESS);
    ASSERT_EQ(editor.GUI()->SetViewContainer(&container), AAX_SUCCESS);
    HWND view = GetWindow(parent, GW_CHILD);
    ASSERT_NE(view, nullptr);
    AAX_Point size;
    ASSERT_EQ(editor.GUI()->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 450.f);
    EXPECT_EQ(size.vert, 310.f);
    RECT client;
    GetClientRect(view, &client);
    ASSERT_EQ(client.right, 450); // a screen of scale 1
    ASSERT_EQ(client.bottom, 310);

    // Let the view's frame timer draw, as the host's message loop does.
    for (int i = 0; i < 20; ++i)
    {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(10);
    }

    // What the view shows, copied through the window.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 450;
    info.bmiHeader.biHeight = -310;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    ASSERT_TRUE(dc && dib && pBits);
    HGDIOBJ old = SelectObject(dc, dib);
    SendMessageW(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* shown = static_cast<const uint32_t*>(pBits);

    local->OpenWindow(nullptr);
    auto* pOffscreen = dynamic_cast<IGraphicsWin*>(local->GetUI());
    ASSERT_NE(pOffscreen, nullptr);
    ASSERT_TRUE(pOffscreen->RenderAll());
    int largest = 0;
    for (int y = 0; y < 310; ++y)
      for (int x = 0; x < 450; ++x)
      {
        const uint32_t p = shown[y * 450 + x];
        const IColor expected = pOffscreen->GetPixel(x, y);
        largest = std::max({largest, std::abs(static_cast<int>((p >> 16) & 0xFF) - expected.R),
                            std::abs(static_cast<int>((p >> 8) & 0xFF) - expected.G),
                            std::abs(static_cast<int>(p & 0xFF) - expected.B)});
      }
    if (largest != 0)
    {
      // What the window showed, beside the off-screen render, for a look.
      BITMAPFILEHEADER file = {};
      file.bfType = 0x4D42; // "BM"
      file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
      file.bfSize = file.bfOffBits + 450 * 310 * 4;
      if (FILE* f = std::fopen("editor-window-screen1.bmp", "wb"))
      {
        std::fwrite(&file, sizeof(file), 1, f);
        std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, f);
        std::fwrite(shown, 4, 450 * 310, f);
        std::fclose(f);
      }
      pOffscreen->WritePNG("editor-offscreen-screen1.png");
    }
    EXPECT_EQ(largest, 0) << "the window shows something else than the editor drawn off-screen";
    local->CloseWindow();
    DllMain(library, DLL_PROCESS_DETACH, nullptr);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);

    // A double-click on the Delay knob opens the native entry, its font 21.25 points on a screen of scale 1.
    SendMessageW(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(67, 53));
    HWND entry = FindWindowExW(view, nullptr, L"EDIT", nullptr);
    ASSERT_NE(entry, nullptr);
    LOGFONTW font = {};
    ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(entry, WM_GETFONT, 0, 0)), sizeof(font), &font));
    EXPECT_EQ(font.lfHeight, 21);
    SetWindowTextW(entry, L"17.5");
    SendMessageW(entry, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(FindWindowExW(view, nullptr, L"EDIT", nullptr), nullptr);
    EXPECT_DOUBLE_EQ(instance.ParameterValue("8"), 0.5); // 17.5 ms of 5 to 30

    EXPECT_EQ(editor.GUI()->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
    DestroyWindow(parent);
  }
  FreeLibrary(library);
}
