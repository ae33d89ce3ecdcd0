// The per-entry cost of encryption: sealing (save) and opening (load) a 2 KB and a 20 KB memo, side by side with
// the memo scramble that unencrypted journals apply to the same bytes; and the cost of unwrapping the journal key
// at the written cost (one Argon2id derivation with 256 MiB), which an encrypted journal pays once per opening.
//
//   build/default/bench/store/store_bench --benchmark_counters_tabular=true

#include "store/JournalKey.h"
#include "store/MemoCipher.h"
#include "store/MemoScramble.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray Rtf(qsizetype size)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0 ";
    while (rtf.size() < size - 1)
        rtf += "Dear diary, today was \\b long\\b0  and \\i quiet\\i0 .\\par ";
    rtf.truncate(size - 1);
    return rtf + '}';
}

void BM_SealMemo(benchmark::State& state)
{
    const SecretKey key = SecretKey::Random();
    const QByteArray rtf = Rtf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SealMemo(rtf, "20241231", key));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_OpenMemo(benchmark::State& state)
{
    const SecretKey key = SecretKey::Random();
    const QByteArray memo = SealMemo(Rtf(state.range(0)), "20241231", key);
    QByteArray rtf;
    for (auto _ : state) {
        if (!OpenMemo(memo, "20241231", key, &rtf))
            state.SkipWithError("memo did not open");
        benchmark::DoNotOptimize(rtf);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Baseline: what an unencrypted journal does to the same memo on save or load.
void BM_ScrambleMemo(benchmark::State& state)
{
    const QByteArray rtf = Rtf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScrambleMemo(rtf));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_UnwrapJournalKey(benchmark::State& state)
{
    const QByteArray record = MakeKeyRecord(SecretKey::Random(), "correct horse");
    for (auto _ : state) {
        SecretKey key;
        if (UnwrapKeyRecord(record, "correct horse", &key) != KeyStatus::Ok)
            state.SkipWithError("key did not unwrap");
    }
}

} // namespace

BENCHMARK(BM_ScrambleMemo)->Arg(2 * 1024)->Arg(20 * 1024);
BENCHMARK(BM_SealMemo)->Arg(2 * 1024)->Arg(20 * 1024);
BENCHMARK(BM_OpenMemo)->Arg(2 * 1024)->Arg(20 * 1024);
BENCHMARK(BM_UnwrapJournalKey)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
