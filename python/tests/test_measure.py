"""measure(): recordings handed to TwoStar_MEASURE in place through the buffer
protocol, the conventions of its signs, and the arguments it refuses.
"""
import array
import tracemalloc
import unittest

import twostar
from twostar import MeasureStatus

try:
    import numpy
except ImportError:
    numpy = None

RATE = 1e6  # hertz
SAMPLES = 1 << 15
DELAY = 37.25  # samples: a fraction of one, to be found exactly
SHIFT = 123.0  # hertz
DTO_WINDOW, DFO_WINDOW = (-2e-4, 2e-4), (-1e3, 1e3)


def recordings(seed=5):
    """Band-limited noise and the same delayed by DELAY samples and shifted by SHIFT Hz, noise-free."""
    generator = numpy.random.default_rng(seed)
    spectrum = numpy.fft.fft(generator.standard_normal(SAMPLES) + 1j * generator.standard_normal(SAMPLES))
    frequencies = numpy.fft.fftfreq(SAMPLES, 1 / RATE)
    spectrum[numpy.abs(frequencies) > 0.3 * RATE] = 0
    first = numpy.fft.ifft(spectrum)
    delayed = numpy.fft.ifft(spectrum * numpy.exp(-2j * numpy.pi * frequencies * DELAY / RATE))
    second = delayed * numpy.exp(2j * numpy.pi * SHIFT * numpy.arange(SAMPLES) / RATE)
    return first.astype(numpy.complex64), second.astype(numpy.complex64)


@unittest.skipIf(numpy is None, "numpy is not installed")
class Measure(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.first, cls.second = recordings()

    def test_finds_the_delay_and_shift_with_the_header_signs(self):
        # recording2(t) = recording1(t - dto) exp(i 2 pi dfo t): dto = DELAY / RATE, dfo = SHIFT.
        found = twostar.measure(self.first, self.second, RATE, DTO_WINDOW, DFO_WINDOW)
        self.assertEqual(found.status, MeasureStatus.FOUND)
        self.assertAlmostEqual(found.dto * RATE, DELAY, delta=0.01)
        self.assertAlmostEqual(found.dfo, SHIFT, delta=0.01 * RATE / SAMPLES)
        self.assertGreater(found.coherence, 0.99)
        swapped = twostar.measure(self.second, self.first, RATE, DTO_WINDOW, DFO_WINDOW)
        self.assertAlmostEqual(swapped.dto * RATE, -DELAY, delta=0.01)
        self.assertAlmostEqual(swapped.dfo, -SHIFT, delta=0.01 * RATE / SAMPLES)

    def test_every_layout_of_the_same_memory_measures_alike(self):
        # complex64, float32 pairs, a read-only array, a memoryview and array.array: one result, bit for bit.
        expected = twostar.measure(self.first, self.second, RATE, DTO_WINDOW, DFO_WINDOW)
        frozen = self.second.copy()
        frozen.flags.writeable = False
        layouts = [
            (self.first.view(numpy.float32), self.second.view(numpy.float32).reshape(-1, 2)),
            (self.first, frozen),
            (memoryview(self.first.view(numpy.float32)), array.array("f", self.second.view(numpy.float32).tobytes())),
        ]
        for one, two in layouts:
            with self.subTest(one=type(one).__name__, two=type(two).__name__):
                self.assertEqual(twostar.measure(one, two, RATE, DTO_WINDOW, DFO_WINDOW), expected)

    def test_samples_are_not_copied(self):
        twostar.measure(self.first, self.second, RATE, DTO_WINDOW, DFO_WINDOW)  # the library loaded, plans made
        tracemalloc.start()
        try:
            twostar.measure(self.first, self.second, RATE, DTO_WINDOW, DFO_WINDOW)
            peak = tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()
        self.assertLess(peak, self.first.nbytes // 8)

    def test_surface_peaks_where_the_result_lies(self):
        found = twostar.measure(self.first, self.second, RATE, DTO_WINDOW, DFO_WINDOW, surface=True)
        surface = found.surface
        bins, lags = surface.values.shape
        self.assertGreater(bins * lags, 1)
        best_bin, best_lag = numpy.unravel_index(numpy.argmax(surface.values), surface.values.shape)
        self.assertLessEqual(abs(surface.dto_first + best_lag * surface.dto_step - found.dto), surface.dto_step)
        self.assertLessEqual(abs(surface.dfo_first + best_bin * surface.dfo_step - found.dfo), surface.dfo_step)
        self.assertIsNone(twostar.measure(self.first, self.second, RATE, DTO_WINDOW, DFO_WINDOW).surface)

    def test_statuses_are_returned_and_bad_arguments_raised(self):
        zeros = numpy.zeros(SAMPLES, numpy.complex64)
        self.assertEqual(twostar.measure(zeros, zeros, RATE, DTO_WINDOW, DFO_WINDOW).status,
                         MeasureStatus.INVALID_INPUT)
        self.assertEqual(str(MeasureStatus.ON_EDGE), "ON_EDGE")
        refused = [
            ("double precision", lambda: twostar.measure(self.first.astype(numpy.complex128), self.second, RATE,
                                                         DTO_WINDOW, DFO_WINDOW), TypeError,
             r"^recording1: expected complex64 samples .* got complex128"),
            ("strided", lambda: twostar.measure(self.first, self.second[::2], RATE, DTO_WINDOW, DFO_WINDOW), TypeError,
             r"^recording2: expected samples in one contiguous block"),
            ("lengths", lambda: twostar.measure(self.first, self.second[:-1], RATE, DTO_WINDOW, DFO_WINDOW),
             ValueError, r"^recording2: expected as many samples as recording1 \(32768\), got 32767$"),
            ("odd floats", lambda: twostar.measure(self.first.view(numpy.float32)[:-1], self.second, RATE, DTO_WINDOW,
                                                   DFO_WINDOW), ValueError, r"^recording1: expected I, Q pairs"),
            ("window", lambda: twostar.measure(self.first, self.second, RATE, (1e-4,), DFO_WINDOW), TypeError,
             r"^dto_window: expected 2 numbers \(low, high\), got 1$"),
            ("rate", lambda: twostar.measure(self.first, self.second, "1e6", DTO_WINDOW, DFO_WINDOW), TypeError,
             r"^sample_rate: expected a number, got '1e6'$"),
        ]
        for name, call, error, message in refused:
            with self.subTest(name):
                self.assertRaisesRegex(error, message, call)


if __name__ == "__main__":
    unittest.main()
