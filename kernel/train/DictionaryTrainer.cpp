/*
 * Trains a glyph dictionary in four stages that Train runs in a fixed order. RenderSamples fills
 * samples_ with feature rows grouped by class. LearnProjection derives a discriminant projection
 * from those rows. BuildPrototypes projects each class and fits centres, principal axes and a
 * shared minor variance. Serialise packs the result into one byte buffer that ends in a checksum.
 * Each stage reads members the previous stage wrote, so they cannot run out of order. Threads
 * split the work by fixed class stride or block, and random draws are seeded only from options and
 * sample identity, so the result does not depend on thread timing.
 */
#include "kernel/train/DictionaryTrainer.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>

#include "kernel/GlyphDictionaryFormat.h"
#include "kernel/GlyphFeatures.h"
#include "kernel/train/GlyphRenderer.h"

namespace glyph {
namespace {

using MatrixF = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Feeds a mix of both values through one SampleRandom step, so nearby inputs such as consecutive
// variants still give unrelated streams.
uint64_t MixSeed(uint64_t a, uint64_t b) {
    SampleRandom r(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull));
    return r.Next();
}

// Runs work(t) for t in 0..threads-1 and waits.
template <typename Fn>
void RunThreads(int threads, Fn work) {
    // Worker 0 runs on the calling thread, so threads = 1 starts no extra thread. Shared state
    // reaches the workers through the lambda's reference captures.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto &th : pool) th.join();
}

}  // namespace

// Class c is rendered only by thread c % threads, so each perClass entry has a single writer and
// needs no lock. The merge afterwards runs in class order, so samples_ does not depend on which
// thread finished first.
bool DictionaryTrainer::RenderSamples(std::string *error, std::ostream *log) {
    const int threads = std::max(1, options_.threads);
    const size_t classCount = options_.classes.size();
    // Per class rendered rows, filled by the thread that owns the class.
    std::vector<std::vector<float>> perClass(classCount);
    RunThreads(threads, [&](int t) {
        // Each thread opens its own renderer per font, because a renderer reuses its canvas
        // between calls. A font that fails to open leaves a null slot, so index f still matches
        // options_.fonts[f].
        std::vector<std::unique_ptr<GlyphRenderer>> renderers;
        for (const FontSpec &font : options_.fonts) {
            renderers.emplace_back(new GlyphRenderer());
            if (!renderers.back()->Open(font.path, font.faceIndex)) renderers.back().reset();
        }
        GlyphFeatureExtractor extractor;
        GrayCrop crop;
        std::vector<float> features(kFeatureDims);
        for (size_t c = t; c < classCount; c += threads) {
            const uint16_t code = options_.classes[c];
            for (size_t f = 0; f < renderers.size(); ++f) {
                if (!renderers[f] || !renderers[f]->HasGlyph(code)) continue;
                for (int v = 0; v < options_.fonts[f].variants; ++v) {
                    // The seed depends only on the options seed, code, font index and variant, so
                    // a sample is the same whichever thread draws it. For example, code 0x41, font
                    // 2 and variant 5 mix 0x41000000 ^ 0x200 ^ 5 = 0x41000205.
                    SampleRandom random(MixSeed(options_.seed, (uint64_t(code) << 24) ^ (f << 8) ^ v));
                    RenderParams params;
                    if (v == 0) {
                        // One clean sample per font, at a common card size.
                        params.pixelSize = int(random.Uniform(18, 40));
                    } else {
                        // Variants with v % 3 == 2 (2, 5, 8, ...) use the degraded ranges.
                        params = GlyphRenderer::RandomParams(random, v % 3 == 2);
                    }
                    // A failed render or feature extraction only skips that variant, so a class
                    // can end up with fewer rows than its fonts' variant total.
                    if (!renderers[f]->Render(code, params, random, &crop)) continue;
                    if (!extractor.Extract(crop.pixels.data(), crop.height, crop.width, features.data())) continue;
                    perClass[c].insert(perClass[c].end(), features.begin(), features.end());
                }
            }
        }
    });
    size_t total = 0;
    // This count includes rows of classes dropped below, so the reserve is an upper bound and the
    // merge never reallocates.
    for (size_t c = 0; c < classCount; ++c) total += perClass[c].size() / kFeatureDims;
    samples_.clear();
    samples_.reserve(total * kFeatureDims);
    for (size_t c = 0; c < classCount; ++c) {
        const uint32_t rows = uint32_t(perClass[c].size() / kFeatureDims);
        // A class needs at least two rows for its scatter and k-means, so classes with fewer are
        // dropped. From here on, class indices refer to classes_, not options_.classes.
        if (rows < 2) {
            if (log) *log << "glyphtrain: no font renders U+" << std::hex << options_.classes[c] << std::dec << ", dropped\n";
            continue;
        }
        classes_.push_back(options_.classes[c]);
        // first is taken before the insert, so it is the row index of this class's first row in
        // samples_.
        classRows_.push_back({uint32_t(samples_.size() / kFeatureDims), rows});
        samples_.insert(samples_.end(), perClass[c].begin(), perClass[c].end());
        // Swapping with an empty vector frees the class buffer at once, so the samples are not
        // held twice during the merge.
        std::vector<float>().swap(perClass[c]);
    }
    if (classes_.empty()) {
        *error = "no class could be rendered from the fonts";
        return false;
    }
    // Class indices are later stored as uint16_t in prototypeClasses_, which limits how many
    // classes there can be.
    if (classes_.size() > 65535) {
        *error = "too many classes";
        return false;
    }
    if (log) *log << "glyphtrain: " << classes_.size() << " classes, " << samples_.size() / kFeatureDims << " samples\n";
    return true;
}

// Fisher discriminant. It solves between * v = lambda * within * v and keeps the eigenvectors with
// the largest eigenvalues as the rows of projection_.
void DictionaryTrainer::LearnProjection(std::ostream *log) {
    const int dims = kFeatureDims;
    const size_t classCount = classes_.size();
    // A row-major view over samples_ without copying, one row per sample.
    Eigen::Map<const MatrixF> all(samples_.data(), Eigen::Index(samples_.size() / dims), dims);

    // Class means, and the global mean as the mean of class means.
    MatrixF classMeans(classCount, dims);
    for (size_t c = 0; c < classCount; ++c)
        classMeans.row(c) = all.middleRows(classRows_[c].first, classRows_[c].count).colwise().mean();
    // Averaging the class means in double gives every class equal weight, however many fonts
    // rendered it. mean_ is subtracted before projecting in BuildPrototypes.
    Eigen::RowVectorXd globalMean = classMeans.cast<double>().colwise().mean();
    mean_.assign(dims, 0.0f);
    for (int k = 0; k < dims; ++k) mean_[k] = float(globalMean[k]);

    // Within-class scatter, threads over fixed blocks of classes, summed in
    // thread order so the result does not depend on timing.
    const int threads = std::max(1, options_.threads);
    // Each thread adds only into partial[t]. Blocks of 32 classes go to threads in turn: with two
    // threads, thread 0 takes classes 0-31 and 64-95, and thread 1 takes 32-63 and 96-127.
    std::vector<Eigen::MatrixXd> partial(threads, Eigen::MatrixXd::Zero(dims, dims));
    const size_t blockClasses = 32;
    RunThreads(threads, [&](int t) {
        MatrixF block;
        Eigen::MatrixXf product(dims, dims);
        for (size_t startClass = t * blockClasses; startClass < classCount; startClass += threads * blockClasses) {
            const size_t endClass = std::min(classCount, startClass + blockClasses);
            size_t rows = 0;
            for (size_t c = startClass; c < endClass; ++c) rows += classRows_[c].count;
            block.resize(rows, dims);
            size_t at = 0;
            for (size_t c = startClass; c < endClass; ++c) {
                const auto &cr = classRows_[c];
                block.middleRows(at, cr.count) = all.middleRows(cr.first, cr.count).rowwise() - classMeans.row(c);
                at += cr.count;
            }
            // The product is formed in float for each block, and only the running sum is kept in
            // double.
            product.noalias() = block.transpose() * block;
            partial[t] += product.cast<double>();
        }
    });
    Eigen::MatrixXd within = Eigen::MatrixXd::Zero(dims, dims);
    for (int t = 0; t < threads; ++t) within += partial[t];
    // Dividing by the total row count turns the summed scatter into a pooled within-class
    // covariance.
    within /= double(all.rows());
    // Shrinkage keeps rarely-varying dimensions from dominating.
    within += Eigen::MatrixXd::Identity(dims, dims) * (within.trace() / dims * 0.02);

    // Between-class scatter weighs each class equally. Its rank is at most classCount - 1.
    Eigen::MatrixXd centredMeans = classMeans.cast<double>().rowwise() - globalMean;
    Eigen::MatrixXd between = centredMeans.transpose() * centredMeans / double(classCount);

    // The solver needs within to be positive definite, which the added shrinkage term ensures.
    // Eigenvalues come out in increasing order.
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(between, within);
    // Only classCount - 1 directions carry between-class variance, so projectedDims is capped by
    // that and by kFeatureDims, with a floor of 1. For example, 50 classes with projectedDims 160
    // give 49. The capped values are written back to options_ so later stages and the header
    // agree.
    const int projected = std::min<int>(options_.projectedDims, std::min<int>(dims, int(classCount) - 1 > 0 ? int(classCount) - 1 : 1));
    options_.projectedDims = projected;
    options_.coarseDims = std::min(options_.coarseDims, projected);
    projection_.assign(size_t(projected) * dims, 0.0f);
    // Largest eigenvalues first: the coarse pass uses the leading rows.
    for (int r = 0; r < projected; ++r) {
        // Column dims - 1 - r is the eigenvector with the r-th largest eigenvalue.
        const Eigen::VectorXd v = solver.eigenvectors().col(dims - 1 - r);
        for (int k = 0; k < dims; ++k) projection_[size_t(r) * dims + k] = float(v[k]);
    }
    if (log) *log << "glyphtrain: projection " << dims << " -> " << projected << " dims\n";
}

// Projects every class, then builds two things per class. The first is k-means prototypes for the
// coarse search. The second is a discriminant model made of a class mean, leading principal axes
// with their eigenvalues, and one minor variance shared by all classes. These are then flattened
// into the member arrays, and distanceScale_ is set from own-class distances.
void DictionaryTrainer::BuildPrototypes(std::ostream *log) {
    const int dims = kFeatureDims, projected = options_.projectedDims;
    const size_t classCount = classes_.size();
    // axes is kept below projected so that projected - axes, the residual divisor, is at least 1.
    // For example, projected 5 with mqdfAxes 8 gives 4.
    const int axes = std::max(0, std::min(options_.mqdfAxes, projected - 1));
    Eigen::Map<const MatrixF> all(samples_.data(), Eigen::Index(samples_.size() / dims), dims);
    Eigen::Map<const MatrixF> w(projection_.data(), projected, dims);
    Eigen::Map<const Eigen::RowVectorXf> mean(mean_.data(), dims);

    struct ClassModel {
        std::vector<float> prototypes;       // centres, projected dims each
        std::vector<float> mean;             // projected class mean
        std::vector<float> eigenvalues;      // principal variances, largest first
        std::vector<float> axes;             // unit axes, projected dims each
        double residual = 0.0;               // mean variance off the principal axes
        MatrixF projectedSamples;
    };
    std::vector<ClassModel> models(classCount);
    const int threads = std::max(1, options_.threads);
    RunThreads(threads, [&](int t) {
        for (size_t c = t; c < classCount; c += threads) {
            ClassModel &m = models[c];
            const auto &cr = classRows_[c];
            // Rows are centred on mean_ and projected, giving one row of projected values per
            // sample.
            MatrixF y = (all.middleRows(cr.first, cr.count).rowwise() - mean) * w.transpose();
            const Eigen::RowVectorXf classMean = y.colwise().mean();
            m.mean.assign(classMean.data(), classMean.data() + projected);

            // k-means from deterministic seeds: the class mean, then the sample
            // farthest from the centres so far; shapes that differ by font
            // (a and ɑ, two forms of g) get their own centre.
            const int k = cr.count >= 12 ? std::max(1, options_.prototypesPerClass) : 1;
            // Classes with fewer than 12 samples get a single centre, the class mean.
            MatrixF centres(k, projected);
            centres.row(0) = classMean;
            for (int j = 1; j < k; ++j) {
                Eigen::VectorXf nearest(y.rows());
                for (Eigen::Index i = 0; i < y.rows(); ++i)
                    nearest[i] = (centres.topRows(j).rowwise() - y.row(i)).rowwise().squaredNorm().minCoeff();
                Eigen::Index far = 0;
                // The next seed is the sample whose nearest existing centre is farthest away.
                nearest.maxCoeff(&far);
                centres.row(j) = y.row(far);
            }
            std::vector<int> assign(y.rows(), 0);
            // Runs eight fixed assignment and update rounds. With one centre the loop is skipped
            // and assign stays all zero.
            for (int iter = 0; iter < (k > 1 ? 8 : 0); ++iter) {
                for (Eigen::Index i = 0; i < y.rows(); ++i) {
                    Eigen::Index best;
                    (centres.rowwise() - y.row(i)).rowwise().squaredNorm().minCoeff(&best);
                    assign[i] = int(best);
                }
                for (int j = 0; j < k; ++j) {
                    Eigen::RowVectorXf sum = Eigen::RowVectorXf::Zero(projected);
                    int n = 0;
                    for (Eigen::Index i = 0; i < y.rows(); ++i)
                        if (assign[i] == j) { sum += y.row(i); ++n; }
                    // A centre that owns no samples keeps its previous position.
                    if (n > 0) centres.row(j) = sum / float(n);
                }
            }
            // Keep centres that own a fair share of the samples.
            std::vector<int> owned(k, 0);
            for (Eigen::Index i = 0; i < y.rows(); ++i) owned[assign[i]]++;
            for (int j = 0; j < k; ++j) {
                // With k > 1, a centre owning less than an eighth of the samples is dropped. For
                // example, with 40 samples a centre owning 4 goes (32 < 40) and one owning 5
                // stays. With k = 1 the single centre is always kept.
                if (k > 1 && owned[j] * 8 < int(y.rows())) continue;
                m.prototypes.insert(m.prototypes.end(), centres.row(j).data(), centres.row(j).data() + projected);
            }

            // Principal axes of the class from the small Gram matrix (fewer
            // samples than dimensions).
            MatrixF centred = y.rowwise() - classMean;
            const double n = double(y.rows());
            // The n x n Gram matrix has the same nonzero eigenvalues as the projected covariance,
            // and it is the smaller one to decompose when n < projected.
            Eigen::MatrixXd gram = (centred * centred.transpose()).cast<double>() / n;
            Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(gram);
            const double trace = gram.trace();
            double explained = 0.0;
            // n centred samples span at most n - 1 directions, so any axes beyond that get a zero
            // eigenvalue and a zero axis.
            const int usable = std::min<int>(axes, int(y.rows()) - 1);
            for (int j = 0; j < axes; ++j) {
                const int col = int(gram.rows()) - 1 - j;
                double lambda = j < usable ? std::max(0.0, eig.eigenvalues()[col]) : 0.0;
                Eigen::VectorXf axis = Eigen::VectorXf::Zero(projected);
                if (lambda > 1e-9) {
                    // A Gram eigenvector u maps to the covariance axis centred^T u, which is then
                    // scaled to unit length.
                    axis = (centred.transpose() * eig.eigenvectors().col(col).cast<float>());
                    const float norm = axis.norm();
                    if (norm > 0) axis /= norm;
                    else lambda = 0.0;
                }
                explained += lambda;
                m.eigenvalues.push_back(float(lambda));
                m.axes.insert(m.axes.end(), axis.data(), axis.data() + projected);
            }
            // The variance left off the principal axes, averaged over the remaining projected -
            // axes directions.
            m.residual = std::max(0.0, trace - explained) / double(projected - axes);
            m.projectedSamples = std::move(y);
        }
    });

    // One minor variance for all classes: the mean off-axis variance.
    double residualSum = 0.0;
    for (const ClassModel &m : models) residualSum += m.residual;
    // The factor scales the average residual, and the floor of 1e-3 keeps the 1 / minorVariance_
    // terms finite.
    minorVariance_ = float(std::max(1e-3, residualSum / double(classCount) * options_.minorVarianceFactor));
    mqdfAxes_ = axes;

    prototypes_.clear();
    prototypeClasses_.clear();
    classMeans_.clear();
    axisWeights_.clear();
    logTerms_.clear();
    axisScales_.clear();
    axes_.clear();
    std::vector<double> ownDistances;
    for (size_t c = 0; c < classCount; ++c) {
        ClassModel &m = models[c];
        for (size_t p = 0; p < m.prototypes.size() / projected; ++p) prototypeClasses_.push_back(uint16_t(c));
        prototypes_.insert(prototypes_.end(), m.prototypes.begin(), m.prototypes.end());
        classMeans_.insert(classMeans_.end(), m.mean.begin(), m.mean.end());
        double logTerm = 0.0;
        for (int j = 0; j < axes; ++j) {
            // Eigenvalues below the minor variance are raised to it, so the weight 1/minor -
            // 1/lambda and the log term are never negative. An all-zero class axis therefore gets
            // a zero weight.
            const double lambda = std::max(double(m.eigenvalues[j]), double(minorVariance_));
            axisWeights_.push_back(float(std::max(0.0, 1.0 / minorVariance_ - 1.0 / lambda)));
            logTerm += std::log(lambda / minorVariance_);
            const float *axis = &m.axes[size_t(j) * projected];
            float peak = 0.0f;
            for (int k = 0; k < projected; ++k) peak = std::max(peak, std::fabs(axis[k]));
            // Each axis is stored as int8 with its own step, so its largest component maps to
            // ±127. For example, peak 0.5 gives step 0.5/127, and component 0.25 becomes
            // lround(63.5) = 64. A zero axis uses step 1 and stores zeros.
            const float step = peak > 0 ? peak / 127.0f : 1.0f;
            axisScales_.push_back(step);
            for (int k = 0; k < projected; ++k) axes_.push_back(int8_t(std::lround(axis[k] / step)));
        }
        logTerms_.push_back(float(logTerm));
        // Own-class discriminant of every third sample, for the distance scale.
        for (Eigen::Index i = 0; i < m.projectedSamples.rows(); i += 3) {
            double value = 0.0, squared = 0.0;
            std::vector<float> diff(projected);
            for (int k = 0; k < projected; ++k) {
                diff[k] = m.projectedSamples(i, k) - m.mean[k];
                squared += double(diff[k]) * diff[k];
            }
            // The score is the squared distance over the minor variance, plus the log term, minus
            // each axis weight times the squared projection on that axis. It uses the float axes,
            // before quantisation.
            value = squared / minorVariance_ + logTerm;
            for (int j = 0; j < axes; ++j) {
                double p = 0.0;
                for (int k = 0; k < projected; ++k) p += double(m.axes[size_t(j) * projected + k]) * diff[k];
                // Index c * axes + j is valid because each earlier class has already pushed
                // exactly axes weights in this loop.
                value -= axisWeights_[c * axes + j] * p * p;
            }
            ownDistances.push_back(std::sqrt(std::max(0.0, value)));
        }
        // The projected samples are no longer needed once this class is scored.
        MatrixF().swap(m.projectedSamples);
    }
    // The median own-class distance maps to 4000, leaving room below the
    // 20000 that callers treat as a trustworthy match.
    std::nth_element(ownDistances.begin(), ownDistances.begin() + ownDistances.size() / 2, ownDistances.end());
    // Every class has at least two rows, so its row 0 is always scored and ownDistances is never
    // empty here.
    const double median = std::max(1e-3, ownDistances[ownDistances.size() / 2]);
    // For example, a median of 2.5 gives a scale of 1600.
    distanceScale_ = float(4000.0 / median);
    if (log)
        *log << "glyphtrain: " << prototypeClasses_.size() << " prototypes, " << axes << " axes per class, minor variance "
             << minorVariance_ << ", median own-class distance " << median << "\n";
}

// Fills the header, lets ComputeLayout place every section, and copies each member array to its
// offset. Bytes not written stay zero.
std::vector<uint8_t> DictionaryTrainer::Serialise() const {
    GlyphDictionaryHeader h{};
    std::memcpy(h.magic, kDictionaryMagic, sizeof h.magic);
    h.version = kDictionaryVersion;
    h.headerSize = kDictionaryHeaderSize;
    h.classCount = uint32_t(classes_.size());
    h.prototypeCount = uint32_t(prototypeClasses_.size());
    h.featureDims = kFeatureDims;
    h.projectedDims = uint32_t(options_.projectedDims);
    h.coarseDims = uint32_t(options_.coarseDims);
    h.distanceScale = distanceScale_;
    h.mqdfAxes = uint32_t(mqdfAxes_);
    h.minorVariance = minorVariance_;
    const GlyphDictionaryLayout layout = ComputeLayout(h);
    h.totalSize = uint32_t(layout.total);
    std::vector<uint8_t> out(layout.total, 0);
    std::memcpy(out.data(), &h, sizeof h);
    // Codes and prototype classes are uint16_t, two bytes each. The mean and projection are
    // floats, four bytes each.
    std::memcpy(&out[layout.codes], classes_.data(), classes_.size() * 2);
    std::memcpy(&out[layout.prototypeClasses], prototypeClasses_.data(), prototypeClasses_.size() * 2);
    std::memcpy(&out[layout.mean], mean_.data(), mean_.size() * 4);
    std::memcpy(&out[layout.projection], projection_.data(), projection_.size() * 4);
    const size_t projected = size_t(options_.projectedDims), coarse = size_t(options_.coarseDims);
    const size_t prototypeCount = prototypeClasses_.size();
    // Coarse blocks interleave groups of 8 prototypes dimension by dimension. For example, with
    // coarse 32, prototype 10 dimension 3 lands at 1*256 + 3*8 + 2 = 282. Slots past the last
    // prototype hold kCoarsePadding.
    std::vector<float> blocks((prototypeCount + 7) / 8 * coarse * 8, kCoarsePadding);
    for (size_t p = 0; p < prototypeCount; ++p)
        for (size_t k = 0; k < coarse; ++k) blocks[(p / 8) * coarse * 8 + k * 8 + p % 8] = prototypes_[p * projected + k];
    std::memcpy(&out[layout.coarseBlocks], blocks.data(), blocks.size() * 4);
    const size_t axes = size_t(mqdfAxes_);
    for (size_t c = 0; c < classes_.size(); ++c) {
        // Each class record holds its projected mean, int8 axes, log term, axis weights and axis
        // scales, at offsets given by the layout.
        uint8_t *record = &out[layout.records + c * layout.recordSize];
        std::memcpy(record, &classMeans_[c * projected], projected * 4);
        std::memcpy(record + layout.recordAxes, &axes_[c * axes * projected], axes * projected);
        std::memcpy(record + layout.recordLogTerm, &logTerms_[c], 4);
        std::memcpy(record + layout.recordWeights, &axisWeights_[c * axes], axes * 4);
        std::memcpy(record + layout.recordScales, &axisScales_[c * axes], axes * 4);
    }
    // The checksum covers every byte before its own slot, so it must be computed after all other
    // sections are written.
    const uint64_t checksum = GlyphChecksum(out.data(), size_t(layout.checksum));
    std::memcpy(&out[layout.checksum], &checksum, 8);
    return out;
}

// Checks the inputs, then runs the four stages in order. After these checks, only RenderSamples
// can report failure.
bool DictionaryTrainer::Train(std::vector<uint8_t> *dictionary, std::string *error, std::ostream *log) {
    if (options_.classes.empty() || options_.fonts.empty()) {
        *error = "no characters or no fonts";
        return false;
    }
    if (options_.projectedDims < 1 || options_.coarseDims < 1) {
        *error = "bad dimensions";
        return false;
    }
    if (!RenderSamples(error, log)) return false;
    LearnProjection(log);
    BuildPrototypes(log);
    *dictionary = Serialise();
    return true;
}

}  // namespace glyph
