/* Writes the small workbook fixtures of the reader tests with libxlsxwriter.
 * Build and run through make_fixtures.sh. */
#include <xlsxwriter.h>

/* The library counts rows and columns from 0 while the comments count rows from 1, so (1, 0) is
   cell A2. The formats belong to the workbook and are freed with it. */
static void basic(void) {
  lxw_workbook* wb = workbook_new("basic.xlsx");
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Konten");
  lxw_format* iso = workbook_add_format(wb);
  format_set_num_format(iso, "yyyy-mm-dd");
  lxw_format* german = workbook_add_format(wb);
  format_set_num_format(german, "dd.mm.yyyy hh:mm");
  lxw_format* clock = workbook_add_format(wb);
  format_set_num_format(clock, "hh:mm:ss");
  lxw_format* builtin14 = workbook_add_format(wb);
  /* A built-in index puts no format string into the file, so a reader has to recognise the number
     itself. */
  format_set_num_format_index(builtin14, 14);
  lxw_format* builtin22 = workbook_add_format(wb);
  format_set_num_format_index(builtin22, 22);
  lxw_format* money = workbook_add_format(wb);
  format_set_num_format(money, "#,##0.00 \"EUR\"");
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);

  /* Row 1: texts. */
  worksheet_write_string(ws, 0, 0, "Konto", NULL);
  worksheet_write_string(ws, 0, 1, "Name", NULL);
  worksheet_write_string(ws, 0, 2, "Betrag", NULL);
  /* Row 2: an account number with leading zeros, umlauts, a formatted amount. */
  worksheet_write_string(ws, 1, 0, "0012345", NULL);
  /* A hex escape runs on as long as hex digits follow. The "l" and "h" after these end it; a
     letter from a to f would be swallowed. */
  worksheet_write_string(ws, 1, 1, "M\xC3\xBCller & S\xC3\xB6hne", NULL);
  worksheet_write_number(ws, 1, 2, 1234.5, money);
  /* Row 3: numbers. */
  worksheet_write_number(ws, 2, 0, 3, NULL);
  /* In binary this sum is slightly more than the double nearest to 0.3. */
  worksheet_write_number(ws, 2, 1, 0.1 + 0.2, NULL);
  worksheet_write_number(ws, 2, 2, 1e20, NULL);
  worksheet_write_number(ws, 2, 3, -0.0, NULL);
  worksheet_write_number(ws, 2, 4, -12.25, NULL);
  /* Row 4: dates and times (serial 45306.5 = 2024-01-15 12:00). */
  worksheet_write_number(ws, 3, 0, 45306.5, iso);
  worksheet_write_number(ws, 3, 1, 45306.75, german);
  /* The fraction is the time of day: .25 is 06:00, and .75 in the cell before is 18:00. */
  worksheet_write_number(ws, 3, 2, 45306.25, clock);
  worksheet_write_number(ws, 3, 3, 45306, builtin14);
  /* The extra 0.0000058 of a day is about half a second, so this time falls between two whole
     seconds. */
  worksheet_write_number(ws, 3, 4, 45306.5000058, builtin22);
  /* Row 5: booleans and formulas with cached values. */
  worksheet_write_boolean(ws, 4, 0, 1, NULL);
  worksheet_write_boolean(ws, 4, 1, 0, NULL);
  /* The library does not calculate; the last argument is stored as the result a reader will find. */
  worksheet_write_formula_num(ws, 4, 2, "=1+2", NULL, 3);
  worksheet_write_formula_str(ws, 4, 3, "=\"a\"&\"b\"", NULL, "ab");
  /* Row 6: rich text, joined. */
  worksheet_write_rich_string(ws, 5, 0,
                              (lxw_rich_string_tuple*[]){
                                  &(lxw_rich_string_tuple){.format = NULL, .string = "plain "},
                                  &(lxw_rich_string_tuple){.format = bold, .string = "bold"},
                                  NULL},
                              NULL);
  /* Row 8, column G: the far corner of the used range; row 7 stays empty. */
  worksheet_write_string(ws, 7, 6, "corner", NULL);
  workbook_add_worksheet(wb, "Second");
  /* Closing writes the file and frees the workbook, so no sheet or format pointer may be used
     after it. */
  workbook_close(wb);
}

static void hidden_first(void) {
  lxw_workbook* wb = workbook_new("hidden_first.xlsx");
  lxw_worksheet* hidden = workbook_add_worksheet(wb, "Hidden");
  lxw_worksheet* shown = workbook_add_worksheet(wb, "Shown");
  worksheet_write_string(hidden, 0, 0, "from the hidden sheet", NULL);
  worksheet_write_string(shown, 0, 0, "from the shown sheet", NULL);
  /* The first sheet is active by default and a hidden sheet cannot be, so another one has to be
     activated when the first is hidden. */
  worksheet_activate(shown);
  worksheet_hide(hidden);
  workbook_close(wb);
}

static void chart_first(void) {
  lxw_workbook* wb = workbook_new("chart_first.xlsx");
  lxw_chartsheet* cs = workbook_add_chartsheet(wb, "Chart");
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
  /* Fills A1 to A3 with 1, 2, 3, the range the chart series refers to. */
  for (int r = 0; r < 3; ++r) worksheet_write_number(ws, (lxw_row_t)r, 0, r + 1, NULL);
  lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
  chart_add_series(chart, NULL, "=Data!$A$1:$A$3");
  chartsheet_set_chart(cs, chart);
  worksheet_activate(ws);
  workbook_close(wb);
}

static void inline_strings(void) {
  /* Constant memory mode stores strings in the cells instead of a shared table. It also writes out
     each row when the next begins, so cells must be written in row order. */
  lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
  lxw_workbook* wb = workbook_new_opt("inline.xlsx", &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, NULL);
  worksheet_write_string(ws, 0, 0, "inline \xC3\xA4", NULL);
  worksheet_write_string(ws, 0, 1, "007", NULL);
  worksheet_write_number(ws, 1, 1, 42, NULL);
  workbook_close(wb);
}

int main(void) {
  basic();
  hidden_first();
  chart_first();
  inline_strings();
  return 0;
}
