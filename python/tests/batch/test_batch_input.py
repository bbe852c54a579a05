"""Reading the data: CSV tables and one-series files, and the messages for bad cells."""

import numpy as np
import pandas as pd
import pytest

from nlgc.batch import Table, read_inputs


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


def test_csv_values_as_strtod_reads_them(tmp_path):
    path = write(tmp_path, "t.csv",
                 "a, b ,c\n1.5,-2e-3,inf\n 0x1.8p1 ,\"7\",nan\n-0,1e308,-INF\n\n")
    table = read_inputs([path])
    assert table.names == ("a", "b", "c") and table.errors == {}
    assert table.series["a"].tobytes() == np.array([1.5, 3.0, -0.0]).tobytes()
    assert table.series["b"].tolist() == [-2e-3, 7.0, 1e308]
    assert np.isinf(table.series["c"][0]) and np.isnan(table.series["c"][1])
    assert table.series["a"].flags.c_contiguous and table.series["a"].dtype == np.float64


@pytest.mark.parametrize("text, column, message", [
    ("a,b\n1,2\n3,\n", "b", "t.csv: row 3, column b: blank cell"),
    ("a,b\n1,2\n  ,4\n5,6\n", "a", "t.csv: row 3, column a: blank cell"),
    ("a,b\n1,n/a\n3,4\n", "b", "t.csv: row 2, column b: 'n/a' is not a number"),
    ("a,b\n1,2\n3,1_000\n", "b", "t.csv: row 3, column b: '1_000' is not a number"),
    ("a,b\n1,2\n3,4 5\n", "b", "t.csv: row 3, column b: '4 5' is not a number"),
])
def test_a_bad_cell_spoils_its_column_only(tmp_path, text, column, message):
    table = read_inputs([write(tmp_path, "t.csv", text)])
    assert table.errors == {column: str(tmp_path / message)}
    assert set(table.series) == {"a", "b"} - {column}


@pytest.mark.parametrize("text, message", [
    ("", "the file is empty; it needs a header row"),
    ("a,b\n1,2\n3\n", "row 3 has 1 cells, the header has 2"),
    ("a,,c\n1,2,3\n", "column 2 of the header has no name"),
    ("a,b,a\n1,2,3\n", "the header names column a twice"),
])
def test_malformed_tables_are_refused(tmp_path, text, message):
    path = write(tmp_path, "t.csv", text)
    with pytest.raises(ValueError) as caught:
        read_inputs([path])
    assert str(caught.value) == f"{path}: {message}"


def test_one_series_files_are_named_by_their_stems(tmp_path):
    x = write(tmp_path, "x.txt", "1 2\n\t3\r\n4")
    y = write(tmp_path, "y.dat", "5\n6 7 8\n")
    bad = write(tmp_path, "q.txt", "1 2\n3 oops 5\n")
    table = read_inputs([x, y, bad])
    assert table.names == ("x", "y", "q")
    assert table.series["x"].tolist() == [1, 2, 3, 4] and table.series["y"].tolist() == [5, 6, 7, 8]
    assert table.errors == {"q": f"{bad}: line 2, value 4: 'oops' is not a number"}


def test_a_byte_order_mark_that_starts_a_file_is_no_value(tmp_path):
    series = tmp_path / "x.txt"
    series.write_bytes(b"\xef\xbb\xbf1.5 2\n3\n")
    table_path = tmp_path / "t.csv"
    table_path.write_bytes(b"\xef\xbb\xbfa,b\n1,2\n")
    inside = tmp_path / "y.txt"
    inside.write_bytes(b"1 \xef\xbb\xbf2\n")
    assert read_inputs([str(series)]).series["x"].tolist() == [1.5, 2, 3]
    assert read_inputs([str(table_path)]).names == ("a", "b")
    assert read_inputs([str(inside)]).errors == {
        "y": f"{inside}: line 1, value 2: '\\ufeff2' is not a number"}


def test_input_format_choices(tmp_path):
    table_path = write(tmp_path, "t.txt", "a,b\n1,2\n")
    assert read_inputs([table_path], "csv").names == ("a", "b")
    assert read_inputs([table_path]).names == ("t",)  # not .csv: a one-series file
    with pytest.raises(ValueError, match="one CSV table at a time"):
        read_inputs([table_path, table_path], "csv")
    with pytest.raises(ValueError, match="same name stem"):
        read_inputs([table_path, write(tmp_path, "t.dat", "1")])
    with pytest.raises(FileNotFoundError):
        read_inputs([str(tmp_path / "missing.csv")])


def test_data_frames_and_their_fingerprints():
    frame = pd.DataFrame({"a": [1, 2, 3], 7: [0.5, 1.5, 2.5], "w": ["1", "x", "2"]})
    table = Table.from_frame(frame)
    assert table.names == ("a", "7", "w") and table.series["a"].dtype == np.float64
    assert table.errors == {"w": "column w, row 1: 'x' is not a number"}
    changed = frame.assign(a=[1.0, 2.0, 3.0000000000000004])
    assert Table.from_frame(changed).fingerprint() != table.fingerprint()
    assert Table.from_frame(frame.copy()).fingerprint() == table.fingerprint()


def test_a_table_that_pandas_wrote_with_its_index(tmp_path):
    frame = pd.DataFrame({"a": [0.1, 0.2, 0.3], "b": [1.5, -2.0, 7.25]}, index=[10, 11, 12])
    path = tmp_path / "t.csv"
    frame.to_csv(path)
    table = read_inputs([str(path)])
    assert table.names == ("a", "b") and table.errors == {}
    assert table.series["a"].tolist() == [0.1, 0.2, 0.3]
    assert table.series["b"].tolist() == [1.5, -2.0, 7.25]


@pytest.mark.parametrize("name, text", [
    ("t.csv", "a\tb\n1\t2\n3\t4\n"), ("t.csv", "a;b\n1;2\n3;4\n"), ("t.tsv", "a\tb\n1\t2\n3\t4\n")])
def test_tab_and_semicolon_tables(tmp_path, name, text):
    table = read_inputs([write(tmp_path, name, text)])
    assert table.names == ("a", "b") and table.series["b"].tolist() == [2, 4]


@pytest.mark.parametrize("content, message", [
    (b"1,2\n3,4\n", "the first row looks like data: add a header row"),
    (b"a,b\n1,2\n3,caf\xe9\n", "line 3: byte 0xe9 is not UTF-8 text; save the file as UTF-8"),
    ("a,b\n1,2\n".encode("utf-16"), "the file is UTF-16 text; save it as UTF-8"),
    (b"a,b\n1;2\n", "row 2 has 1 cells, the header has 2 (its cells hold a semicolon: is that "
                    "the separator?)"),
])
def test_tables_refused_with_what_to_do(tmp_path, content, message):
    path = tmp_path / "t.csv"
    path.write_bytes(content)
    with pytest.raises(ValueError) as caught:
        read_inputs([str(path)])
    assert str(caught.value) == f"{path}: {message}"


# Dates newest first, as many downloads list them; repeated; written as pandas writes its index.
NEWEST_FIRST = "date,a,b\n2020-01-03,1,2\n2020-01-02,3,4\n2020-01-01,5,6\n"


@pytest.mark.parametrize("text, index, message", [
    (NEWEST_FIRST, "date", "column date: the date 2020-01-02 of row 3 does not come after "
     "2020-01-03"),
    ("date,a\n2020-01-01,1\n2020-01-02,3\n2020-01-02,5\n", "date",
     "column date: the date 2020-01-02 of row 4 does not come after 2020-01-02"),
    (",a\n2020-01-02 10:00:00,1\n2020-01-02 09:30:00,2\n", None,
     "the index column: the date 2020-01-02 09:30:00 of row 3 does not come after "
     "2020-01-02 10:00:00"),
], ids=["newest first", "a repeated date", "an unnamed index column"])
def test_dates_that_do_not_run_forward_are_refused(tmp_path, text, index, message):
    path = write(tmp_path, "t.csv", text)
    with pytest.raises(ValueError) as caught:
        read_inputs([path], index=index)
    assert str(caught.value) == (
        f"{path}: {message}; the rows are tested in the file's order, as consecutive "
        "observations: sort the file by date first, oldest first, one row per date")


def test_labels_other_than_dates_may_come_in_any_order(tmp_path):
    forward = write(tmp_path, "f.csv", "date,a,b\n2020-01-01,5,6\n2020-01-02,3,4\n")
    assert read_inputs([forward], index="date").labels == ("2020-01-01", "2020-01-02")
    words = write(tmp_path, "w.csv", "id,a\nz,1\nb,2\na,3\n")
    assert read_inputs([words], index="id").series["a"].tolist() == [1, 2, 3]
    years = write(tmp_path, "y.csv", "year,a\n2021,1\n2020,2\n")  # numbers label rows
    assert read_inputs([years], index="year").labels == ("2021", "2020")


def test_a_frame_whose_times_do_not_run_forward_is_refused():
    days = pd.date_range("2020-01-01", periods=3, name="date")
    frame = pd.DataFrame({"a": [1.0, 2.0, 3.0]}, index=days[::-1])
    with pytest.raises(ValueError, match=r"^the table's index of times does not run forward: "
                       r"2020-01-02 00:00:00 after 2020-01-03 00:00:00 \(newest first\) at "
                       r"position 1; .*frame\.sort_index\(\)"):
        Table.from_frame(frame)
    assert Table.from_frame(frame.sort_index()).labels == tuple(days)
