// Hands RNNoise's linear layer, the function that takes nine tenths of its time, to native code: every call of it in
// the checked module becomes a call of the import env.compute_linear, and the function itself stays in the module,
// exported as compute_linear, for whatever the native code leaves to it. Nothing else changes. The result is written
// only if its SHA-256 is the pinned one, so that the same tools always give the same module.
// Usage: node import-linear-layer.js <wasm2wat> <wat2wasm> <rnnoise.wasm> <output.wasm> <expected sha-256>
"use strict";
const childProcess = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [wasm2wat, wat2wasm, wasmPath, outputPath, expectedSha256] = process.argv.slice(2);

function fail(message) {
    console.error(`RNNoise: ${message}`);
    process.exit(1);
}

if (!wasm2wat || !wat2wasm || !wasmPath || !outputPath || !expectedSha256)
    fail("usage: import-linear-layer.js <wasm2wat> <wat2wasm> <rnnoise.wasm> <output.wasm> <expected sha-256>");

// Function 51 of the module: compute_linear (layer record, output, input), the module's type $t11.
const signature = "(func $f51 (type $t11) (param $p0 i32) (param $p1 i32) (param $p2 i32)";
const callsExpected = 4;

// Named text, so that adding an import leaves every other function's reference as it was.
const text = childProcess.execFileSync(wasm2wat, ["--generate-names", wasmPath], { encoding: "utf8",
                                                                                   maxBuffer: 1 << 30 });
const lines = text.split("\n");

if (lines.filter((line) => line.trim() === signature).length !== 1)
    fail(`${wasmPath} has no function 51 of the linear layer's signature`);

const lastImport = lines.map((line) => line.startsWith("  (import ")).lastIndexOf(true);
const firstExport = lines.findIndex((line) => line.startsWith("  (export "));
if (lastImport < 0 || firstExport < 0)
    fail(`${wasmPath} has no imports or no exports`);

let calls = 0;
const rewritten = lines.map((line) => {
    if (line.trim() !== "call $f51")
        return line;

    ++calls;
    return line.replace("call $f51", "call $env.compute_linear");
});

if (calls !== callsExpected)
    fail(`expected ${callsExpected} calls of the linear layer in ${wasmPath}, found ${calls}`);

rewritten.splice(firstExport, 0, '  (export "compute_linear" (func $f51))');
rewritten.splice(lastImport + 1, 0, '  (import "env" "compute_linear" (func $env.compute_linear (type $t11)))');

const workDirectory = fs.mkdtempSync(path.join(os.tmpdir(), "rnnoise-"));
try {
    const watPath = path.join(workDirectory, "rnnoise.wat");
    const builtPath = path.join(workDirectory, "rnnoise.wasm");
    fs.writeFileSync(watPath, rewritten.join("\n"));
    childProcess.execFileSync(wat2wasm, [watPath, "-o", builtPath], { stdio: "inherit" });

    const wasm = fs.readFileSync(builtPath);
    const sha256 = crypto.createHash("sha256").update(wasm).digest("hex");
    if (sha256 !== expectedSha256.toLowerCase())
        fail(`the module with the native linear layer has SHA-256 ${sha256}, but the build pins ${expectedSha256}: `
             + "wabt's wasm2wat and wat2wasm must be those of Debian bookworm (1.0.32).");

    fs.writeFileSync(outputPath, wasm);
} finally {
    fs.rmSync(workDirectory, { recursive: true, force: true });
}
