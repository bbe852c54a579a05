"""Monte Carlo studies of the test (run from the top of the repository, e.g.
``python3 -m studies.size_power --help``)."""
