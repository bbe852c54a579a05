"""The size and power study's tests."""
