// Encodes the benchmark's 50-line receipt N times with an independent ESC/POS encoder and prints
// the mean time per receipt in nanoseconds and the size of one job, as JSON on one line.
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';

const iterations = Number(process.argv[2] || 2000);
const columns = Number(process.argv[3] || 48);

function encodeOnce() {
  const encoder = new ReceiptPrinterEncoder({ columns, language: 'esc-pos', feedBeforeCut: 3 });
  let e = encoder.initialize().align('center').size(2, 2).bold(true).line('Dar Zitoun').size(1, 1).bold(false)
    .line('Cuisine marocaine traditionnelle').align('left').rule();
  e = e.table([{ width: 12, align: 'left' }, { width: columns - 12, align: 'right' }], [
    ['Reference', 'CMD-0042'], ['Table', 'Terrasse 4'], ['Serveur', 'Amine'], ['Date', '14/03/2025 19:05']]);
  e = e.rule();
  const rows = [];
  for (let i = 0; i < 50; i++)
    rows.push([`${(i % 3) + 1}x Plat numero ${i} a la creme`, `${(i * 7 + 12).toFixed(2).replace('.', ',')} MAD`]);
  e = e.table([{ width: columns - 14, align: 'left' }, { width: 14, align: 'right' }], rows);
  e = e.rule().bold(true).table([{ width: 10, align: 'left' }, { width: columns - 10, align: 'right' }],
    [['TOTAL', '1 234,50 MAD']]).bold(false).line('Payee (cash)').rule().align('center').line('Merci de votre visite')
    .cut('partial').pulse(0, 50, 500);
  return e.encode();
}

let size = encodeOnce().length;
for (let i = 0; i < 200; i++) encodeOnce(); // warm-up
const start = process.hrtime.bigint();
for (let i = 0; i < iterations; i++) size = encodeOnce().length;
const elapsed = Number(process.hrtime.bigint() - start);
console.log(JSON.stringify({ ns_per_receipt: elapsed / iterations, bytes: size, iterations }));
