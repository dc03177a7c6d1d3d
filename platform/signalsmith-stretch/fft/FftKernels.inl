// The kernel template behind every instruction set: a split-complex radix-4 Stockham transform of
// half the real size, with the real-to-complex packing around it. V is a vector traits struct
// (width, T, load, store, arithmetic, lane reversal, (de)interleaving and the strided stores).
// Included by one source file per instruction set; never include it elsewhere.

namespace signalsmith {
namespace stretch {
namespace fft {
namespace {

template <class V>
struct Butterfly
{
  using T = typename V::T;
  // Radix-4 decimation-in-frequency butterfly with twiddles on the three outer outputs.
  static inline void run(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, T w1r, T w1i, T w2r, T w2i, T w3r, T w3i,
                         T& y0r, T& y0i, T& y1r, T& y1i, T& y2r, T& y2i, T& y3r, T& y3i)
  {
    const T apcr = V::add(ar, cr), apci = V::add(ai, ci);
    const T amcr = V::sub(ar, cr), amci = V::sub(ai, ci);
    const T bpdr = V::add(br, dr), bpdi = V::add(bi, di);
    const T bmdr = V::sub(br, dr), bmdi = V::sub(bi, di);
    y0r = V::add(apcr, bpdr);
    y0i = V::add(apci, bpdi);
    const T t1r = V::add(amcr, bmdi), t1i = V::sub(amci, bmdr); // (a - c) - i (b - d)
    const T t2r = V::sub(apcr, bpdr), t2i = V::sub(apci, bpdi);
    const T t3r = V::sub(amcr, bmdi), t3i = V::add(amci, bmdr); // (a - c) + i (b - d)
    y1r = V::fmsub(w1r, t1r, V::mul(w1i, t1i));
    y1i = V::fmadd(w1r, t1i, V::mul(w1i, t1r));
    y2r = V::fmsub(w2r, t2r, V::mul(w2i, t2i));
    y2i = V::fmadd(w2r, t2i, V::mul(w2i, t2r));
    y3r = V::fmsub(w3r, t3r, V::mul(w3i, t3i));
    y3i = V::fmadd(w3r, t3i, V::mul(w3i, t3r));
  }
};

// One pass: x (quarter-length blocks a, b, c, d at offsets 0, Q, 2Q, 3Q) -> y.
template <class V>
void radix4Pass(const Plan& plan, const Stage& stage, const float* xr, const float* xi, float* yr, float* yi)
{
  using T = typename V::T;
  const int quarter = plan.size / 8;
  const int s = stage.stride;
  const float* tw = plan.twiddles.data() + stage.offset;
  const size_t len = stage.length;
  const float *w1r = tw, *w1i = tw + len, *w2r = tw + 2 * len, *w2i = tw + 3 * len, *w3r = tw + 4 * len,
              *w3i = tw + 5 * len;
  if (s >= V::width)
  {
    for (int p = 0; p < stage.groups; ++p)
    {
      const size_t t = stage.expanded ? static_cast<size_t>(p * s) : static_cast<size_t>(p);
      const T c1r = V::set1(w1r[t]), c1i = V::set1(w1i[t]), c2r = V::set1(w2r[t]), c2i = V::set1(w2i[t]),
              c3r = V::set1(w3r[t]), c3i = V::set1(w3i[t]);
      const int in = s * p;
      const int out = 4 * s * p;
      for (int q = 0; q < s; q += V::width)
      {
        T y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
        Butterfly<V>::run(
          V::load(xr + in + q), V::load(xi + in + q), V::load(xr + in + quarter + q), V::load(xi + in + quarter + q),
          V::load(xr + in + 2 * quarter + q), V::load(xi + in + 2 * quarter + q), V::load(xr + in + 3 * quarter + q),
          V::load(xi + in + 3 * quarter + q), c1r, c1i, c2r, c2i, c3r, c3i, y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i);
        V::store(yr + out + q, y0r);
        V::store(yi + out + q, y0i);
        V::store(yr + out + s + q, y1r);
        V::store(yi + out + s + q, y1i);
        V::store(yr + out + 2 * s + q, y2r);
        V::store(yi + out + 2 * s + q, y2i);
        V::store(yr + out + 3 * s + q, y3r);
        V::store(yi + out + 3 * s + q, y3i);
      }
    }
  }
  else
  {
    // Vectorised over the joint index u = q + s p, which makes the loads contiguous; the stores
    // scatter to y[q + s (4 p + j)] through the traits.
    for (int u = 0; u < quarter; u += V::width)
    {
      T y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
      Butterfly<V>::run(V::load(xr + u), V::load(xi + u), V::load(xr + quarter + u), V::load(xi + quarter + u),
                        V::load(xr + 2 * quarter + u), V::load(xi + 2 * quarter + u), V::load(xr + 3 * quarter + u),
                        V::load(xi + 3 * quarter + u), V::load(w1r + u), V::load(w1i + u), V::load(w2r + u),
                        V::load(w2i + u), V::load(w3r + u), V::load(w3i + u), y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i);
      V::storeGroups(s, yr, u, y0r, y1r, y2r, y3r);
      V::storeGroups(s, yi, u, y0i, y1i, y2i, y3i);
    }
  }
}

template <class V>
void radix2Pass(int half, const float* xr, const float* xi, float* yr, float* yi)
{
  const int s = half / 2;
  for (int q = 0; q < s; q += V::width)
  {
    const auto ar = V::load(xr + q), ai = V::load(xi + q), br = V::load(xr + s + q), bi = V::load(xi + s + q);
    V::store(yr + q, V::add(ar, br));
    V::store(yi + q, V::add(ai, bi));
    V::store(yr + s + q, V::sub(ar, br));
    V::store(yi + s + q, V::sub(ai, bi));
  }
}

// Complex transform of plan.size / 2 points held in (ar, ai); br, bi are scratch. Returns which
// buffer pair holds the result (false: a, true: b).
template <class V>
bool complexPasses(const Plan& plan, float* ar, float* ai, float* br, float* bi)
{
  bool inB = false;
  for (const Stage& stage : plan.stages)
  {
    if (inB)
      radix4Pass<V>(plan, stage, br, bi, ar, ai);
    else
      radix4Pass<V>(plan, stage, ar, ai, br, bi);
    inB = !inB;
  }
  if (plan.finalRadix2)
  {
    if (inB)
      radix2Pass<V>(plan.size / 2, br, bi, ar, ai);
    else
      radix2Pass<V>(plan.size / 2, ar, ai, br, bi);
    inB = !inB;
  }
  return inB;
}

template <class V>
void realForward(const Plan& plan, const float* time, float* re, float* im, float* workRe, float* workIm,
                 float* work2Re, float* work2Im)
{
  using T = typename V::T;
  const int half = plan.size / 2;
  for (int j = 0; j < half; j += V::width)
  {
    T ev, od;
    V::deinterleave(time + 2 * j, ev, od);
    V::store(workRe + j, ev);
    V::store(workIm + j, od);
  }
  const bool inB = complexPasses<V>(plan, workRe, workIm, work2Re, work2Im);
  const float* zr = inB ? work2Re : workRe;
  const float* zi = inB ? work2Im : workIm;

  re[0] = zr[0] + zi[0];
  im[0] = 0.0f;
  re[half] = zr[0] - zi[0];
  im[half] = 0.0f;
  const T halfV = V::set1(0.5f);
  int k = 1;
  // Pairs (k, half - k): X[k] = E + W^k O, X[half - k] = conj(E - W^k O).
  for (; k + V::width <= half / 2; k += V::width)
  {
    const T ar = V::load(zr + k), ai = V::load(zi + k);
    const T br = V::reverse(V::load(zr + half - k - (V::width - 1)));
    const T bi = V::reverse(V::load(zi + half - k - (V::width - 1)));
    const T er = V::mul(halfV, V::add(ar, br)), ei = V::mul(halfV, V::sub(ai, bi));
    const T or_ = V::mul(halfV, V::add(ai, bi)), oi = V::mul(halfV, V::sub(br, ar));
    const T wr = V::load(plan.realTwiddleRe.data() + k), wi = V::load(plan.realTwiddleIm.data() + k);
    const T tr = V::fmsub(wr, or_, V::mul(wi, oi));
    const T ti = V::fmadd(wr, oi, V::mul(wi, or_));
    V::store(re + k, V::add(er, tr));
    V::store(im + k, V::add(ei, ti));
    V::store(re + half - k - (V::width - 1), V::reverse(V::sub(er, tr)));
    V::store(im + half - k - (V::width - 1), V::reverse(V::sub(ti, ei)));
  }
  for (; k <= half / 2; ++k)
  {
    const float ar = zr[k], ai = zi[k], br = zr[half - k], bi = zi[half - k];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
    const float or_ = 0.5f * (ai + bi), oi = 0.5f * (br - ar);
    const float wr = plan.realTwiddleRe[static_cast<size_t>(k)], wi = plan.realTwiddleIm[static_cast<size_t>(k)];
    const float tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;
    re[half - k] = er - tr;
    im[half - k] = ti - ei;
    re[k] = er + tr;
    im[k] = ei + ti;
  }
}

template <class V>
void realInverse(const Plan& plan, const float* re, const float* im, float* time, float* workRe, float* workIm,
                 float* work2Re, float* work2Im)
{
  using T = typename V::T;
  const int half = plan.size / 2;
  // Z[k] = E + i O with E = X[k] + conj X[half-k], O = conj(W^k) (X[k] - conj X[half-k]); the inverse
  // transform is the forward one with real and imaginary parts swapped on the way in and out, so the
  // packed spectrum is written swapped: (workIm, workRe) = (Re Z, Im Z).
  float* zr = workIm;
  float* zi = workRe;
  zr[0] = re[0] + re[half];
  zi[0] = re[0] - re[half];
  int k = 1;
  for (; k + V::width <= half / 2; k += V::width)
  {
    const T ar = V::load(re + k), ai = V::load(im + k);
    const T br = V::reverse(V::load(re + half - k - (V::width - 1)));
    const T bi = V::reverse(V::load(im + half - k - (V::width - 1)));
    const T er = V::add(ar, br), ei = V::sub(ai, bi);
    const T dr = V::sub(ar, br), di = V::add(ai, bi);
    const T wr = V::load(plan.realTwiddleRe.data() + k), wi = V::load(plan.realTwiddleIm.data() + k);
    // O = conj(W) * d
    const T or_ = V::fmadd(wr, dr, V::mul(wi, di));
    const T oi = V::fmsub(wr, di, V::mul(wi, dr));
    V::store(zr + k, V::sub(er, oi));
    V::store(zi + k, V::add(ei, or_));
    // Z[half - k] = conj E + i conj O
    V::store(zr + half - k - (V::width - 1), V::reverse(V::add(er, oi)));
    V::store(zi + half - k - (V::width - 1), V::reverse(V::sub(or_, ei)));
  }
  for (; k <= half / 2; ++k)
  {
    const float ar = re[k], ai = im[k], br = re[half - k], bi = im[half - k];
    const float er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
    const float wr = plan.realTwiddleRe[static_cast<size_t>(k)], wi = plan.realTwiddleIm[static_cast<size_t>(k)];
    const float or_ = wr * dr + wi * di, oi = wr * di - wi * dr;
    zr[half - k] = er + oi;
    zi[half - k] = or_ - ei;
    zr[k] = er - oi;
    zi[k] = ei + or_;
  }
  // Forward passes on (Im Z, Re Z) give (Im z, Re z) of the inverse.
  const bool inB = complexPasses<V>(plan, workRe, workIm, work2Re, work2Im);
  const float* outIm = inB ? work2Re : workRe;
  const float* outRe = inB ? work2Im : workIm;
  for (int j = 0; j < half; j += V::width)
    V::interleave(time + 2 * j, V::load(outRe + j), V::load(outIm + j));
}

}
}
}
} // namespace signalsmith::stretch::fft::(anonymous)
